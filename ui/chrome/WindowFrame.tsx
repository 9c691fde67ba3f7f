// The self-drawn window: title bar (logo, back, caption, profile menu, minimise,
// close; a press on its bare area moves the window), the screen body and overlays.
import * as m from "motion/react-m";
import { ArrowLeft, Minus, X } from "lucide-react";
import { useMemo, useRef, type PointerEvent, type ReactNode, type RefObject } from "react";

import { paintScanlines, paintScanlinesPart, paintWindowGround } from "../components/backdrops";
import { Button } from "../components/Button";
import { PaintedLayer } from "../components/PaintedLayer";
import { bandsAround, useScanlineHole, type Hole } from "../components/scanline-hole";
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
      <ScanlineLayer />
    </div>
  );
}

// The scan lines over the whole window, or, while an element that draws every frame has
// a hole in them (scanline-hole.ts), the bands around it.
function ScanlineLayer() {
  const hole = useScanlineHole();
  const bands = useMemo(() => (hole ? scanlineBands(hole) : null), [hole]);
  if (!bands) return <PaintedLayer className="scanlines__layer" paint={paintScanlines} />;
  return (
    <>
      {bands.map(({ key, style, paint }) => (
        <PaintedLayer key={key} className="scanlines__layer scanlines__band" style={style} paint={paint} />
      ))}
    </>
  );
}

function scanlineBands(hole: Hole) {
  const radius = 24;
  return bandsAround(hole.frameWidth, hole.frameHeight, hole).map((band) => {
    // A band that meets the frame's top or bottom edge keeps its rounded corners there.
    const top = band.y === 0 ? radius : 0;
    const bottom = band.y + band.height >= hole.frameHeight ? radius : 0;
    return {
      key: `${band.x},${band.y},${band.width},${band.height}`,
      style: {
        left: band.x,
        top: band.y,
        width: band.width,
        height: band.height,
        borderRadius: `${band.x === 0 ? top : 0}px ${band.x + band.width >= hole.frameWidth ? top : 0}px ${band.x + band.width >= hole.frameWidth ? bottom : 0}px ${band.x === 0 ? bottom : 0}px`,
      },
      paint: paintScanlinesPart(band, hole.frameWidth, hole.frameHeight),
    };
  });
}
