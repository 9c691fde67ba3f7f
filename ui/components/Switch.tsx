// An on/off switch: a button with the switch role; a click asks for the opposite state.
import type { ButtonHTMLAttributes } from "react";

import { joinClasses } from "./join-classes";

export type SwitchProps = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "onChange"> & {
  checked: boolean;
  onCheckedChange?: (checked: boolean) => void;
};

export function Switch({ checked, onCheckedChange, disabled, className, ...rest }: SwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      data-state={checked ? "checked" : "unchecked"}
      disabled={disabled}
      className={joinClasses("switch", { "switch--on": checked }, className)}
      onClick={() => onCheckedChange?.(!checked)}
      {...rest}
    >
      <span className="switch__dot" aria-hidden="true" />
      <span className="switch__knob" aria-hidden="true" />
    </button>
  );
}
