// A native select without its own arrow, with a cyan chevron drawn over it.
import { ChevronDown } from "lucide-react";
import type { SelectHTMLAttributes } from "react";

import { joinClasses } from "./join-classes";

export type SelectProps = SelectHTMLAttributes<HTMLSelectElement> & { wrapperClassName?: string };

export function Select({ className, wrapperClassName, children, ...rest }: SelectProps) {
  return (
    <div className={joinClasses("select-wrapper", wrapperClassName)}>
      <select className={joinClasses("select", className)} {...rest}>
        {children}
      </select>
      <ChevronDown className="select__chevron" aria-hidden="true" />
    </div>
  );
}
