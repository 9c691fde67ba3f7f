// The base button of the design system; with asChild it lends its look to its one child.
import { Slot } from "@radix-ui/react-slot";
import { LucideProvider } from "lucide-react";
import type { ButtonHTMLAttributes } from "react";

import { joinClasses } from "./join-classes";

export type ButtonVariant = "default" | "outline" | "ghost" | "accent" | "cyan" | "menu";
export type ButtonSize = "default" | "sm" | "xl" | "icon";

export type ButtonProps = ButtonHTMLAttributes<HTMLButtonElement> & {
  variant?: ButtonVariant;
  size?: ButtonSize;
  asChild?: boolean;
};

export const BUTTON_ICON_PX = 16;

export function buttonClasses(variant: ButtonVariant = "default", size: ButtonSize = "default"): string {
  return joinClasses("button", `button--${variant}`, `button--size-${size}`, "hover-pop");
}

export function Button({ variant = "default", size = "default", asChild = false, className, ...rest }: ButtonProps) {
  const Component = asChild ? Slot : "button";
  // Icons inside take 16 px unless given a size of their own: the icon set writes its
  // width and height as attributes, so only its context can change the default.
  return (
    <LucideProvider size={BUTTON_ICON_PX}>
      <Component className={joinClasses(buttonClasses(variant, size), className)} {...rest} />
    </LucideProvider>
  );
}
