// The one large call to action of a screen, with a ready, loading or disabled state.
import { LoaderCircle, Play, TriangleAlert } from "lucide-react";
import type { MouseEventHandler } from "react";

import { actionName } from "./action-name";
import { joinClasses } from "./join-classes";

export type LaunchState = "ready" | "loading" | "disabled";

export type PrimaryLaunchButtonProps = {
  label?: string;
  caption?: string;
  state?: LaunchState | string;
  onClick?: MouseEventHandler<HTMLButtonElement>;
  disabled?: boolean;
  type?: "button" | "submit" | "reset";
  className?: string;
  "aria-label"?: string;
};

export function launchButtonState(state: string | undefined): LaunchState {
  return state === "loading" || state === "disabled" ? state : "ready";
}

const ICONS = { ready: Play, loading: LoaderCircle, disabled: TriangleAlert } as const;

export function PrimaryLaunchButton({
  label = "Играть",
  caption = "Войти в сектор",
  state = "ready",
  onClick,
  disabled = false,
  type = "button",
  className,
  "aria-label": ariaLabel,
}: PrimaryLaunchButtonProps) {
  const shown = launchButtonState(state);
  const Icon = ICONS[shown];
  const blocked = disabled || shown !== "ready";
  return (
    <button
      type={type}
      className={joinClasses("primary-launch-button", `primary-launch-button--${shown}`, "crisp-anim", className)}
      disabled={blocked}
      aria-busy={shown === "loading" || undefined}
      aria-label={actionName(label, caption, ariaLabel)}
      onClick={onClick}
    >
      <span className="primary-launch-button__icon" aria-hidden="true">
        <Icon size={28} className={shown === "loading" ? "spin" : undefined} />
      </span>
      <span className="primary-launch-button__text">
        <span className="primary-launch-button__label">{label}</span>
        {" "}
        {caption ? <span className="primary-launch-button__caption">{caption}</span> : null}
      </span>
    </button>
  );
}
