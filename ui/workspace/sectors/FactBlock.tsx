// The five facts of a sector, shown in the sector list's preview and in the cockpit.
import type { ServerEntry } from "../../model/records";
import { factBlock } from "./server-entry";

export function FactBlock({ server }: { server: ServerEntry }) {
  return (
    <dl className="sector-facts">
      {factBlock(server).map((fact) => (
        <div key={fact.label} className="sector-facts__line">
          <dt>{fact.label}</dt>
          <dd>{fact.value}</dd>
        </div>
      ))}
    </dl>
  );
}
