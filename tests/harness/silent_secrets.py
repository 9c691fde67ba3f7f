# A Secret Service that never answers: it owns org.freedesktop.secrets on the session bus
# and then never reads its connection, so every call to it waits for ever.
import sys
import time

import dbus

bus = dbus.SessionBus()
if bus.request_name("org.freedesktop.secrets", dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != 1:
    sys.exit("org.freedesktop.secrets is owned already")
print("owned", flush=True)
while True:
    time.sleep(3600)
