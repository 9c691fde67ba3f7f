// The passport and protocol cards of the highlighted profile. The registry keys both by
// the profile id, so a new highlight rebuilds them: typing restarts and the new card's
// preview takes the viewer the old card handed back, posed afresh.
import { User } from "lucide-react";
import { useReducedMotion } from "motion/react";
import { useMemo, useRef, type RefObject } from "react";
import type { SkinViewer } from "skinview3d";

import { paintUnderScanlines, type Painter } from "../../components/backdrops";
import { BlinkingCursor } from "../../components/BlinkingCursor";
import { PaintedLayer } from "../../components/PaintedLayer";
import { useScanlineHole, useScanlineHoleOf } from "../../components/scanline-hole";
import { TypedText } from "../../components/TypedText";
import type { ProfileEntry } from "../../model/records";
import { SkinPreview } from "./SkinPreview";
import { profileCape, profileSkin, shortId } from "./profile-entry";
import { poseViewer } from "./walking-pose";

export function PassportCard({ profile }: { profile: ProfileEntry }) {
  const skin = profileSkin(profile);
  // Read when the viewer is posed; a card is rebuilt on every change of highlight.
  const reducedMotion = useReducedMotion() === true;
  const onViewerReady = (viewer: SkinViewer) => void poseViewer(viewer, reducedMotion);
  const viewerBox = useRef<HTMLDivElement>(null);
  return (
    <div className="profile-passport__card">
      <div className="profile-skinviewer" ref={viewerBox}>
        {skin ? <ViewerGround box={viewerBox} /> : null}
        <span className="profile-skinviewer__label">SKINVIEWER</span>
        {skin ? (
          <SkinPreview skinUrl={skin} capeUrl={profileCape(profile)} width={84} height={152} onReady={onViewerReady} />
        ) : (
          <User className="profile-skinviewer__placeholder" aria-hidden="true" />
        )}
      </div>
      <div className="profile-identity">
        <div className="profile-identity__eyebrow">Паспорт гражданина</div>
        <h2 className="profile-identity__title" aria-label={profile.title}>
          <TypedText text={profile.title} speed={15} />
        </h2>
        <dl className="profile-identity__fields">
          <div className="profile-identity__field">
            <dt>ID</dt>
            <dd>
              <TypedText text={shortId(profile.id)} delay={180} speed={12} />
            </dd>
          </div>
          <div className="profile-identity__field">
            <dt>Тип записи</dt>
            <dd>
              <TypedText text="профиль" delay={260} speed={12} />
            </dd>
          </div>
        </dl>
      </div>
    </div>
  );
}

// The preview's box under the window's scan lines, drawn once beneath the preview: the
// preview draws every frame, and the scan-line layer goes round this box instead of being
// redrawn over it on each of them.
function ViewerGround({ box }: { box: RefObject<HTMLDivElement | null> }) {
  useScanlineHoleOf(box);
  const hole = useScanlineHole();
  const paint = useMemo<Painter>(() => {
    const element = box.current;
    if (!hole || !element) return () => {};
    // The canvas fills the box inside its border.
    const inside = { x: hole.x + element.clientLeft, y: hole.y + element.clientTop, width: element.clientWidth, height: element.clientHeight };
    return paintUnderScanlines(inside, hole.frameWidth, hole.frameHeight, () => getComputedStyle(element).backgroundColor);
  }, [hole, box]);
  return <PaintedLayer className="profile-skinviewer__ground" paint={paint} />;
}

type ProtocolTone = "info" | "success" | "warning";

export function protocolLines(profile: ProfileEntry): { code: string; value: string; tone: ProtocolTone }[] {
  return [
    { code: "SCAN", value: "профиль найден", tone: "info" },
    { code: "MATCH", value: `ID ${shortId(profile.id)} подтвержден`, tone: "success" },
    { code: "ACCESS", value: "доступ подтвержден", tone: "success" },
    { code: "ROUTE", value: "маршрут открыт", tone: "warning" },
  ];
}

const LINE_STEP_MS = 190;

export function ProtocolCard({ profile }: { profile: ProfileEntry }) {
  const lines = protocolLines(profile);
  return (
    <div className="profile-protocol">
      <div className="profile-protocol__eyebrow">Протокол</div>
      {lines.map((line, index) => (
        <div key={line.code} className="profile-protocol__line">
          <span className={`profile-protocol__code profile-protocol__code--${line.tone}`}>{line.code}</span>
          <span className="profile-protocol__value">
            <TypedText text={line.value} delay={index * LINE_STEP_MS} speed={11} />
            {index === lines.length - 1 ? <BlinkingCursor className="profile-protocol__cursor">_</BlinkingCursor> : null}
          </span>
        </div>
      ))}
    </div>
  );
}
