// The citizen registry: the list of profiles beside the passport of the highlighted one.
import { Check, Fingerprint, User } from "lucide-react";

import { paintPassportGround } from "../../components/backdrops";
import { FaceAvatar } from "../../components/FaceAvatar";
import { PaintedLayer } from "../../components/PaintedLayer";
import { PrimaryLaunchButton } from "../../components/PrimaryLaunchButton";
import { joinClasses } from "../../components/join-classes";
import type { ProfileEntry } from "../../model/records";
import { PassportCard, ProtocolCard } from "./PassportCard";
import { profileSkin, shortId } from "./profile-entry";
import { highlightedProfile } from "./profile-ops";
import "./profiles.css";

// The list column's width (`.profiles-scene`): its shadow falls on the passport.
const LIST_WIDTH = 290;
const PASSPORT_GROUND = paintPassportGround(LIST_WIDTH);

export type ProfilesScreenProps = {
  profiles: ProfileEntry[];
  selectedProfileId: string;
  onSelect: (id: string) => void;
  onContinue: (id: string) => void;
};

export function ProfilesScreen({ profiles, selectedProfileId, onSelect, onContinue }: ProfilesScreenProps) {
  const highlighted = highlightedProfile(profiles, selectedProfileId);
  return (
    <div className="profiles-scene">
      <section className="profile-citizens workspace-list-column surface-glass">
        <header className="workspace-list-head">
          <div>
            <div className="ops-kicker">ROUTE://ACCESS</div>
            <h2 className="workspace-list-head__title">Допуски</h2>
          </div>
          <span className="workspace-list-head__count">{profiles.length} записи</span>
        </header>
        {profiles.length === 0 ? (
          <div className="workspace-empty-box">реестр пуст</div>
        ) : (
          <div className="workspace-list-column__items scrollbar-custom">
            {profiles.map((profile) => (
              <ProfileEntryButton
                key={profile.id}
                profile={profile}
                active={profile.id === highlighted?.id}
                onSelect={onSelect}
              />
            ))}
          </div>
        )}
      </section>
      <section className="profile-passport">
        <PaintedLayer className="profile-passport__ground" paint={PASSPORT_GROUND} />
        <div className="profile-passport__content">
          {highlighted ? (
            <>
              <PassportCard key={`passport-${highlighted.id}`} profile={highlighted} />
              <ProtocolCard key={`protocol-${highlighted.id}`} profile={highlighted} />
            </>
          ) : (
            <div className="workspace-empty-box profile-passport__waiting">ожидание досье</div>
          )}
        </div>
        <div className="profile-passport__actions">
          <PrimaryLaunchButton
            label="Продолжить"
            caption="Войти в сектор"
            state={highlighted ? "ready" : "disabled"}
            onClick={() => highlighted && onContinue(highlighted.id)}
          />
        </div>
      </section>
    </div>
  );
}

function ProfileEntryButton({ profile, active, onSelect }: { profile: ProfileEntry; active: boolean; onSelect: (id: string) => void }) {
  const skin = profileSkin(profile);
  const Fallback = active ? Check : User;
  return (
    <button
      type="button"
      className={joinClasses("profile-citizen", "workspace-entry", { "profile-citizen--active": active, "workspace-entry--active": active })}
      aria-pressed={active}
      onClick={() => onSelect(profile.id)}
    >
      <span className="profile-citizen__avatar workspace-entry__thumb">
        {skin ? <FaceAvatar skinUrl={skin} width={40} height={40} /> : <Fallback aria-hidden="true" />}
      </span>
      <span className="workspace-entry__text">
        <span className="workspace-entry__name">{profile.title}</span>
        <span className="profile-citizen__id workspace-entry__line">
          <Fingerprint aria-hidden="true" />
          {shortId(profile.id)}
        </span>
      </span>
    </button>
  );
}
