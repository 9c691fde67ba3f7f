// A text field inside the wrapper that carries the hover and focus look.
import type { InputHTMLAttributes } from "react";

import { joinClasses } from "./join-classes";

export type InputProps = InputHTMLAttributes<HTMLInputElement> & { wrapperClassName?: string };

export function Input({ className, wrapperClassName, ...rest }: InputProps) {
  return (
    <div className={joinClasses("input-wrapper", wrapperClassName)}>
      <input className={joinClasses("input", className)} {...rest} />
    </div>
  );
}
