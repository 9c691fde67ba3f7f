// "Стоп": asks the service to end the launch; enabled only while it can be ended.
import { OctagonX } from "lucide-react";

import { Button } from "../../components/Button";

export function StopButton({ enabled, onStop }: { enabled: boolean; onStop: () => void }) {
  return (
    <Button variant="outline" size="sm" className="launch-stop" disabled={!enabled} onClick={onStop}>
      <OctagonX aria-hidden="true" />
      Стоп
    </Button>
  );
}
