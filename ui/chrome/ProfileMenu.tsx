// The title bar's profile button and its menu ("Сменить профиль", "Выйти").
import { AnimatePresence } from "motion/react";
import * as m from "motion/react-m";
import { ChevronDown } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";

import { Button } from "../components/Button";
import { FaceAvatar } from "../components/FaceAvatar";
import type { ProfileEntry } from "../model/records";
import { menuKeyStep, opensMenu } from "./menu-keys";

export type ProfileMenuProps = {
  profile: ProfileEntry;
  // Presses inside this element (the title bar's right group) leave the menu open.
  groupRef: RefObject<HTMLElement | null>;
  onChangeProfile?: () => void;
  onLogout?: () => void;
};

function skinOf(profile: ProfileEntry): string | undefined {
  const skin = profile.raw?.skin;
  return typeof skin === "string" && skin ? skin : undefined;
}

export function ProfileMenu({ profile, groupRef, onChangeProfile, onLogout }: ProfileMenuProps) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);

  const items = () => Array.from(menu.current?.querySelectorAll<HTMLElement>("[role='menuitem']") ?? []);

  useEffect(() => {
    if (!open) return;
    items()[0]?.focus();
    const pressOutside = (event: PointerEvent) => {
      const group = groupRef.current;
      if (group && event.target instanceof Node && group.contains(event.target)) return;
      setOpen(false);
    };
    document.addEventListener("pointerdown", pressOutside);
    return () => document.removeEventListener("pointerdown", pressOutside);
  }, [open, groupRef]);

  const onButtonKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (!opensMenu(event.key)) return;
    event.preventDefault();
    setOpen(true);
  };

  const onMenuKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const list = items();
    const step = menuKeyStep(event.key, list.indexOf(document.activeElement as HTMLElement), list.length);
    if (!step) return;
    event.preventDefault();
    if (step.kind === "close") {
      setOpen(false);
      requestAnimationFrame(() => button.current?.focus());
    } else {
      list[step.index]?.focus();
    }
  };

  const choose = (action?: () => void) => {
    setOpen(false);
    action?.();
  };

  return (
    <div className="profile-menu">
      <button
        ref={button}
        type="button"
        className="profile-menu__button hover-pop"
        title="Личное дело гражданина"
        aria-label="Личное дело гражданина"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls="profile-menu"
        onClick={() => setOpen((value) => !value)}
        onKeyDown={onButtonKey}
      >
        <FaceAvatar skinUrl={skinOf(profile)} width={24} height={24} className="profile-menu__avatar" />
        <span className="profile-menu__lines">
          <span className="profile-menu__name">{profile.title || "Профиль"}</span>
          <span className="profile-menu__role">Профиль</span>
        </span>
        <ChevronDown size={14} className="profile-menu__chevron" aria-hidden="true" />
      </button>
      <AnimatePresence>
        {open ? (
          <m.div
            ref={menu}
            id="profile-menu"
            role="menu"
            aria-label="Меню профиля"
            className="profile-menu__panel surface-glass crisp-anim"
            initial={{ opacity: 0, y: 6 }}
            animate={{ opacity: 1, y: 0 }}
            exit={{ opacity: 0, y: 6 }}
            transition={{ duration: 0.16, ease: "easeOut" }}
            onKeyDown={onMenuKey}
          >
            <Button variant="menu" size="sm" role="menuitem" onClick={() => choose(onChangeProfile)}>
              Сменить профиль
            </Button>
            <Button variant="menu" size="sm" role="menuitem" className="profile-menu__logout" onClick={() => choose(onLogout)}>
              Выйти
            </Button>
          </m.div>
        ) : null}
      </AnimatePresence>
    </div>
  );
}
