// The self-drawn window: title bar (logo, back, caption, profile menu, minimise,
// close; a press on its bare area moves the window), the screen body and overlays.
import * as m from "motion/react-m";
import { ArrowLeft, Minus, X } from "lucide-react";
import { useRef, type PointerEvent, type ReactNode, type RefObject } from "react";

import { paintScanlines, paintWindowGround } from "../components/backdrops";
import { Button } from "../components/Button";
import { PaintedLayer } from "../components/PaintedLayer";
import { closeWindow, minimizeWindow, shouldStartDrag, startWindowDrag } from "./window-commands";

export type WindowFrameProps = {
  children?: ReactNode;
  overlay?: ReactNode;
  title?: string;
  // The profile menu of the title bar, given the right group (presses inside it leave
  // the menu open); absent before a profile is chosen.
  profileMenu?: (rightGroup: RefObject<HTMLElement | null>) => ReactNode;
  back?: boolean;
  onBack?: () => void;
};

export function WindowFrame({
  children,
  overlay = null,
  title = "Тарнвик",
  profileMenu,
  back = false,
  onBack,
}: WindowFrameProps) {
  const rightGroup = useRef<HTMLDivElement>(null);
  const onTitlePress = (event: PointerEvent<HTMLElement>) => {
    if (shouldStartDrag(event)) void startWindowDrag();
  };

  return (
    <div className="WindowFrame scanlines window-frame">
      <PaintedLayer className="window-ground" paint={paintWindowGround} />
      <m.header
        className="window-frame__titlebar"
        onPointerDown={onTitlePress}
        initial={{ opacity: 0, y: -8 }}
        animate={{ opacity: 1, y: 0 }}
        transition={{ duration: 0.24, ease: "easeOut" }}
      >
        <div className="window-frame__left">
          <div className="window-frame__logo" title="Вельдор" aria-hidden="true">
            <img src="/icon.png" alt="" width={26} height={26} draggable={false} />
          </div>
          {back && onBack ? (
            <Button variant="default" size="icon" className="window-frame__button" title="Назад" aria-label="Назад" onClick={onBack}>
              <ArrowLeft aria-hidden="true" />
            </Button>
          ) : null}
          <div className="window-frame__titles">
            <span className="window-frame__product">Тарнвик</span>
            <span className="window-frame__caption">{title}</span>
          </div>
        </div>
        <div className="window-frame__right" ref={rightGroup}>
          {profileMenu?.(rightGroup)}
          <Button
            variant="default"
            size="icon"
            className="window-frame__button"
            title="Свернуть окно"
            aria-label="Свернуть окно"
            onClick={() => void minimizeWindow()}
          >
            <Minus aria-hidden="true" />
          </Button>
          <Button
            variant="default"
            size="icon"
            className="window-frame__button window-frame__button--close"
            title="Закрыть окно"
            aria-label="Закрыть окно"
            onClick={() => void closeWindow()}
          >
            <X aria-hidden="true" />
          </Button>
        </div>
      </m.header>
      <main className="window-frame__main">{children}</main>
      {overlay ? <div className="window-frame__overlay">{overlay}</div> : null}
      <PaintedLayer className="scanlines__layer" paint={paintScanlines} />
    </div>
  );
}
