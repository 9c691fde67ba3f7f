// A compact tile with an icon, a label and a caption: a link when href is given,
// a button otherwise. A disabled link cancels clicks instead of navigating.
import type { ComponentType, MouseEvent } from "react";

import { actionName } from "./action-name";
import { joinClasses } from "./join-classes";

export type ActionTileProps = {
  icon?: ComponentType<{ size?: number; "aria-hidden"?: boolean | "true" }>;
  label: string;
  caption?: string;
  onClick?: (event: MouseEvent<HTMLElement>) => void;
  disabled?: boolean;
  className?: string;
  href?: string;
  target?: string;
  rel?: string;
  "aria-label"?: string;
};

export function ActionTile({ icon: Icon, label, caption, onClick, disabled = false, className, href, target, rel, "aria-label": ariaLabel }: ActionTileProps) {
  const classes = joinClasses("action-tile", "hover-pop", { "action-tile--disabled": disabled }, className);
  const name = actionName(label, caption, ariaLabel);
  const body = (
    <>
      {Icon ? (
        <span className="action-tile__icon" aria-hidden="true">
          <Icon size={20} aria-hidden="true" />
        </span>
      ) : null}
      <span className="action-tile__text">
        <span className="action-tile__label">{label}</span>
        {" "}
        {caption ? <span className="action-tile__caption">{caption}</span> : null}
      </span>
    </>
  );
  if (href !== undefined) {
    const click = (event: MouseEvent<HTMLAnchorElement>) => {
      if (disabled) {
        event.preventDefault();
        return;
      }
      onClick?.(event);
    };
    return (
      <a className={classes} href={href} target={target} rel={rel} aria-label={name} aria-disabled={disabled || undefined} onClick={click}>
        {body}
      </a>
    );
  }
  return (
    <button type="button" className={classes} disabled={disabled} aria-label={name} onClick={onClick}>
      {body}
    </button>
  );
}
