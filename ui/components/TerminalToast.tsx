// The bottom-right failure notice shared by the error notice and the login gate.
import { AnimatePresence } from "motion/react";
import * as m from "motion/react-m";

export function TerminalToast({ shown, label, message, rise }: { shown: boolean; label: string; message: string; rise: number }) {
  return (
    <AnimatePresence>
      {shown ? (
        <m.div
          key="toast"
          className="terminal-toast crisp-anim"
          role="alert"
          aria-live="polite"
          initial={{ opacity: 0, y: rise }}
          animate={{ opacity: 1, y: 0 }}
          exit={{ opacity: 0, y: rise }}
          transition={{ duration: 0.18, ease: "easeOut" }}
        >
          <div className="terminal-toast__label">{label}</div>
          <div className="terminal-toast__message">{message}</div>
        </m.div>
      ) : null}
    </AnimatePresence>
  );
}
