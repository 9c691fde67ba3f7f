// The base button of the design system; with asChild it lends its look to its one child.
import { Slot } from "@radix-ui/react-slot";
import type { ButtonHTMLAttributes } from "react";

import { joinClasses } from "./join-classes";

export type ButtonVariant = "default" | "outline" | "ghost" | "accent" | "cyan" | "menu";
export type ButtonSize = "default" | "sm" | "xl" | "icon";

export type ButtonProps = ButtonHTMLAttributes<HTMLButtonElement> & {
  variant?: ButtonVariant;
  size?: ButtonSize;
  asChild?: boolean;
};

export function buttonClasses(variant: ButtonVariant = "default", size: ButtonSize = "default"): string {
  return joinClasses("button", `button--${variant}`, `button--size-${size}`, "hover-pop");
}

export function Button({ variant = "default", size = "default", asChild = false, className, ...rest }: ButtonProps) {
  const Component = asChild ? Slot : "button";
  return <Component className={joinClasses(buttonClasses(variant, size), className)} {...rest} />;
}
