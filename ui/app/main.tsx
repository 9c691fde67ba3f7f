import "../styles/index.css";
import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";

type Bridge = { invoke: (cmd: string, args?: unknown, options?: unknown) => Promise<unknown> };

function Placeholder() {
  const [answer, setAnswer] = useState("…");
  useEffect(() => {
    const bridge = (window as unknown as { __VANTR_INTERNALS__?: Bridge }).__VANTR_INTERNALS__;
    if (!bridge) {
      setAnswer("no bridge");
      return;
    }
    bridge.invoke("login_init", {}).then(
      (value) => setAnswer(JSON.stringify(value)),
      (error) => setAnswer(`error: ${String(error)}`),
    );
  }, []);
  return <pre id="login-init">{answer}</pre>;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Placeholder />
  </StrictMode>,
);
