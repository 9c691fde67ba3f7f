// A field label; htmlFor ties it to the field's id.
import type { LabelHTMLAttributes } from "react";

import { joinClasses } from "./join-classes";

export function Label({ className, ...rest }: LabelHTMLAttributes<HTMLLabelElement>) {
  return <label className={joinClasses("label", className)} {...rest} />;
}
