// The sector list: one route per sector beside a preview of the highlighted one.
import { Server } from "lucide-react";

import { PrimaryLaunchButton } from "../../components/PrimaryLaunchButton";
import { joinClasses } from "../../components/join-classes";
import type { ServerEntry } from "../../model/records";
import { FactBlock } from "./FactBlock";
import { highlightedServer, routeLine, sectorDescription, sectorPicture } from "./server-entry";
import "./sectors.css";

export type SectorListScreenProps = {
  servers: ServerEntry[];
  selectedServerId: string;
  onSelect: (id: string) => void;
  onContinue: (id: string) => void;
  error: string;
};

export function SectorListScreen({ servers, selectedServerId, onSelect, onContinue, error }: SectorListScreenProps) {
  const highlighted = highlightedServer(servers, selectedServerId);
  if (!highlighted) {
    return (
      <div className="server-picker server-picker--empty workspace-screen-enter">
        <span>Секторов нет</span>
      </div>
    );
  }
  return (
    <div className="server-picker workspace-screen-enter">
      <section className="server-picker__routes workspace-list-column surface-glass">
        <header className="workspace-list-head">
          <div>
            <div className="ops-kicker">ROUTE://SECTORS</div>
            <h2 className="workspace-list-head__title">Секторы</h2>
          </div>
          <span className={joinClasses("workspace-list-head__count", { "workspace-list-head__count--failed": error !== "" })}>
            {error !== "" ? "сбой" : `${servers.length} шт.`}
          </span>
        </header>
        <div className="workspace-list-column__items scrollbar-custom">
          {servers.map((server, index) => (
            <RouteButton
              key={server.id}
              server={server}
              index={index}
              active={server.id === highlighted.id}
              onSelect={onSelect}
              onOpen={onContinue}
            />
          ))}
        </div>
      </section>
      <SectorPreview server={highlighted} onContinue={onContinue} />
    </div>
  );
}

type RouteButtonProps = {
  server: ServerEntry;
  index: number;
  active: boolean;
  onSelect: (id: string) => void;
  onOpen: (id: string) => void;
};

function RouteButton({ server, index, active, onSelect, onOpen }: RouteButtonProps) {
  return (
    <button
      type="button"
      className={joinClasses("server-route", "workspace-entry", { "server-route--active": active, "workspace-entry--active": active })}
      style={{ animationDelay: `${0.02 * Math.min(index, 10)}s` }}
      aria-pressed={active}
      onClick={() => onSelect(server.id)}
      onDoubleClick={() => onOpen(server.id)}
    >
      <span className="workspace-entry__thumb">
        {server.card_image ? <img src={server.card_image} alt="" /> : <Server aria-hidden="true" />}
      </span>
      <span className="workspace-entry__text">
        <span className="workspace-entry__name">{server.title}</span>
        <span className="workspace-entry__line">{routeLine(server)}</span>
      </span>
    </button>
  );
}

function SectorPreview({ server, onContinue }: { server: ServerEntry; onContinue: (id: string) => void }) {
  const picture = sectorPicture(server);
  return (
    <section className="server-preview">
      {picture ? <img className="sector-picture" src={picture} alt="" /> : null}
      <div className="sector-shade" aria-hidden="true" />
      <div className="server-preview__meta">
        <span className="server-preview__open">Доступ открыт</span>
        <span className="server-preview__version">MC {server.version}</span>
      </div>
      <div className="server-preview__identity">
        <div className="ops-kicker">SELECTED-SECTOR</div>
        <h2 className="sector-title">{server.title}</h2>
        <p className="sector-description">{sectorDescription(server, "Маршрут готов к открытию.")}</p>
      </div>
      <FactBlock server={server} />
      <div className="server-preview__actions">
        <PrimaryLaunchButton label="Продолжить" caption="Открыть пульт" onClick={() => onContinue(server.id)} />
      </div>
    </section>
  );
}
