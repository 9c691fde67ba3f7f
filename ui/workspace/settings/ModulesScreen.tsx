// The modules screen: visible optional modules by category, each with its switch.
import { LoaderCircle } from "lucide-react";
import { useEffect, useState } from "react";

import { Button } from "../../components/Button";
import { Switch } from "../../components/Switch";
import { TerminalPanel } from "../../components/TerminalPanel";
import type { JsonRecord } from "../../model/records";
import { SettingsFooter } from "./SettingsFooter";
import { effectiveCategory, optionalGroups, type OptionalEntry } from "./settings-record";
import "./settings.css";

export type ModulesScreenProps = {
  settings: JsonRecord | null;
  onToggleOptional: (name: string, on: boolean) => void;
  onSave: () => void;
  onReset: () => void;
  saving: boolean;
  error: string;
};

export function ModulesScreen({ settings, onToggleOptional, onSave, onReset, saving, error }: ModulesScreenProps) {
  const [chosen, setChosen] = useState("");
  const groups = settings === null ? [] : optionalGroups(settings);
  const category = effectiveCategory(groups, chosen);
  // The choice follows the groups: the first one once there is one, and again when the
  // chosen one is gone.
  useEffect(() => {
    if (category !== chosen) setChosen(category);
  }, [category, chosen]);
  if (settings === null) {
    return (
      <TerminalPanel className="terminal-panel--flat settings-loading" title="Модули">
        Загрузка…
      </TerminalPanel>
    );
  }
  const entries = groups.find((group) => group.category === category)?.entries ?? [];
  const visible = groups.flatMap((group) => group.entries);
  return (
    <div className="settings-screen">
      <div className="modules__body">
        <TerminalPanel
          className="terminal-panel--flat modules__categories"
          title="Категории"
          meta={`${visible.filter((entry) => entry.enabled).length}/${visible.length}`}
          contentClassName="modules__category-list scrollbar-custom"
        >
          {groups.length === 0 ? (
            <span className="modules__none">Нет</span>
          ) : (
            groups.map((group) => (
              <Button
                key={group.category}
                size="sm"
                variant={group.category === category ? "cyan" : "outline"}
                aria-pressed={group.category === category}
                className="modules__category"
                onClick={() => setChosen(group.category)}
              >
                <span className="modules__category-name">{group.category}</span>
                <span className="modules__category-count">{group.entries.length}</span>
              </Button>
            ))
          )}
        </TerminalPanel>
        <TerminalPanel
          className="terminal-panel--flat modules__entries"
          title={category || "Модули"}
          meta={String(entries.length)}
          contentClassName="modules__entry-list scrollbar-custom"
        >
          {groups.length === 0 ? <div className="workspace-empty-box">Модулей нет</div> : null}
          {entries.map((entry, index) => (
            <ModuleBox key={`${entry.name}-${index}`} entry={entry} onToggle={onToggleOptional} />
          ))}
        </TerminalPanel>
      </div>
      <SettingsFooter error={error} saving={saving} onReset={onReset} onSave={onSave} savingIcon={LoaderCircle} />
    </div>
  );
}

function ModuleBox({ entry, onToggle }: { entry: OptionalEntry; onToggle: (name: string, on: boolean) => void }) {
  return (
    <div className="module-box">
      <div className="module-box__text">
        <div className="module-box__head">
          <span className="module-box__name">{entry.name}</span>
          <span className={entry.enabled ? "module-box__state module-box__state--on" : "module-box__state"}>
            {entry.enabled ? "Активен" : "Выкл"}
          </span>
        </div>
        {entry.text !== "" ? <p className="module-box__info">{entry.text}</p> : null}
        {entry.dependencies.length > 0 ? <p className="module-box__needs">Требует: {entry.dependencies.join(", ")}</p> : null}
      </div>
      <Switch checked={entry.enabled} onCheckedChange={(on) => onToggle(entry.name, on)} aria-label={`Модуль: ${entry.name}`} />
    </div>
  );
}
