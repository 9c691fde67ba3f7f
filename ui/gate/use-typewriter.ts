// Types a text once per mount, one character per step; all at once when the
// system asks for reduced motion.
import { useReducedMotion } from "motion/react";
import { useEffect, useState } from "react";

export function useTypewriter(text: string, step = 34): string {
  const reduced = useReducedMotion();
  const [count, setCount] = useState(0);
  useEffect(() => {
    if (reduced) {
      setCount(text.length);
      return;
    }
    setCount(0);
    const timer = setInterval(() => {
      setCount((shown) => {
        if (shown + 1 >= text.length) clearInterval(timer);
        return Math.min(shown + 1, text.length);
      });
    }, step);
    return () => clearInterval(timer);
  }, [text, step, reduced]);
  return text.slice(0, reduced ? text.length : count);
}
