// The sector cockpit: the opened sector's stage with the launch button, and the console
// of modules, control panel and community tiles.
import { Package, RadioTower, SlidersHorizontal } from "lucide-react";

import { ActionTile } from "../../components/ActionTile";
import { PrimaryLaunchButton } from "../../components/PrimaryLaunchButton";
import { ExternalLinks } from "../../ipc/external-links";
import type { ServerEntry } from "../../model/records";
import { FactBlock } from "./FactBlock";
import { sectorDescription, sectorPicture } from "./server-entry";
import "./sectors.css";

export type SectorCockpitProps = {
  server: ServerEntry | null;
  error: string;
  onPlay: () => void;
  onSettings: () => void;
  onOptionals: () => void;
};

export function SectorCockpit({ server, onPlay, onSettings, onOptionals }: SectorCockpitProps) {
  if (!server) {
    return (
      <div className="sector-cockpit sector-cockpit--empty workspace-screen-enter">
        <span>Сектор не выбран</span>
      </div>
    );
  }
  const picture = sectorPicture(server);
  return (
    <div className="sector-cockpit workspace-screen-enter">
      <section className="sector-stage">
        {picture ? <img className="sector-picture" src={picture} alt="" /> : null}
        <div className="sector-shade sector-shade--stage" aria-hidden="true" />
        <div className="sector-stage__strip">Сектор активен</div>
        <div className="sector-stage__body">
          <div className="ops-kicker">TARNWICK://ACTIVE</div>
          <h2 className="sector-title">{server.title}</h2>
          <p className="sector-description">{sectorDescription(server, "Контур тёплый. Можно входить.")}</p>
          <div className="sector-stage__launch">
            <PrimaryLaunchButton label="Играть" caption="Запустить сектор" state="ready" onClick={onPlay} />
          </div>
        </div>
        <FactBlock server={server} />
      </section>
      <nav className="sector-console" aria-label="Пульт сектора">
        <div className="sector-console__tile">
          <ActionTile icon={Package} label="Модули" caption="Сборка" onClick={onOptionals} />
          <span className="sector-console__mark" aria-hidden="true">FSB://COMMAND</span>
        </div>
        <div className="sector-console__tile">
          <ActionTile icon={SlidersHorizontal} label="Пульт" caption="RAM / Java" onClick={onSettings} />
          <span className="sector-console__mark" aria-hidden="true">FSB://COMMAND</span>
        </div>
        <ActionTile
          className="sector-console__discord"
          icon={RadioTower}
          label="Discord"
          href={ExternalLinks.DISCORD_URL}
          target="_blank"
          rel="noopener noreferrer"
          onClick={(event) => void ExternalLinks.openDiscord(event)}
        />
      </nav>
    </div>
  );
}
