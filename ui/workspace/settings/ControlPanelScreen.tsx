// The control panel: memory, Java runtime, the two runtime switches and launch flags.
import { ServerCog } from "lucide-react";

import { Button } from "../../components/Button";
import { Select } from "../../components/Select";
import { Switch } from "../../components/Switch";
import { TerminalPanel } from "../../components/TerminalPanel";
import type { JsonRecord } from "../../model/records";
import { asNumber } from "../lenient";
import { SettingsFooter } from "./SettingsFooter";
import { flagText } from "./flags";
import { closestStepIndex, memoryLabel, memoryScale } from "./memory-scale";
import { flagEntries, javaEntries, javaOptionLabel, selectedJava } from "./settings-record";
import "./settings.css";

export type ControlPanelScreenProps = {
  settings: JsonRecord | null;
  debugEnabled: boolean;
  closeAfterLaunch: boolean;
  onMemoryChange: (valueMb: number) => void;
  onFlagToggle: (name: string, on: boolean) => void;
  onJavaChange: (path: string) => void;
  onDebugToggle: (on: boolean) => void;
  onCloseAfterLaunchToggle: (on: boolean) => void;
  onSave: () => void;
  onReset: () => void;
  saving: boolean;
  error: string;
};

export function ControlPanelScreen(props: ControlPanelScreenProps) {
  const { settings } = props;
  if (settings === null) {
    return (
      <TerminalPanel className="terminal-panel--flat settings-loading" title="Пульт">
        Загрузка…
      </TerminalPanel>
    );
  }
  return (
    <div className="settings-screen">
      <div className="control-panel__body">
        <div className="control-panel__left">
          <MemoryPanel settings={settings} onMemoryChange={props.onMemoryChange} />
          <JavaPanel settings={settings} onJavaChange={props.onJavaChange} />
        </div>
        <FlagsPanel {...props} settings={settings} />
      </div>
      <SettingsFooter error={props.error} saving={props.saving} onReset={props.onReset} onSave={props.onSave} savingIcon={ServerCog} />
    </div>
  );
}

function MemoryPanel({ settings, onMemoryChange }: { settings: JsonRecord; onMemoryChange: (valueMb: number) => void }) {
  const steps = memoryScale(settings.maxMemoryMb);
  const current = closestStepIndex(steps, asNumber(settings.reservedMemoryMb));
  return (
    <TerminalPanel className="terminal-panel--flat memory-panel" title="RAM" meta={memoryLabel(steps[current])} contentClassName="memory-panel__content">
      <input
        type="range"
        className="memory-panel__slider"
        aria-label="Оперативная память"
        min={0}
        max={steps.length - 1}
        step={1}
        value={current}
        onChange={(event) => onMemoryChange(steps[Number(event.target.value)] ?? 0)}
      />
      <div className="memory-panel__steps scrollbar-custom">
        {steps.map((step, index) => (
          <Button
            key={step}
            size="sm"
            variant={index === current ? "cyan" : "outline"}
            aria-pressed={index === current}
            onClick={() => onMemoryChange(step)}
          >
            {memoryLabel(step)}
          </Button>
        ))}
      </div>
    </TerminalPanel>
  );
}

function JavaPanel({ settings, onJavaChange }: { settings: JsonRecord; onJavaChange: (path: string) => void }) {
  const runtimes = javaEntries(settings);
  return (
    <TerminalPanel className="terminal-panel--flat java-panel" title="Java" meta={runtimes.length > 0 ? String(runtimes.length) : undefined}>
      {runtimes.length > 0 ? (
        <Select aria-label="Исполнительная среда Java" value={selectedJava(settings)} onChange={(event) => onJavaChange(event.target.value)}>
          {runtimes.map((java) => (
            <option key={java.path} value={java.path}>
              {javaOptionLabel(java)}
            </option>
          ))}
        </Select>
      ) : (
        <span className="java-panel__auto">Автоопределение Java</span>
      )}
    </TerminalPanel>
  );
}

type SwitchRowProps = { title: string; description: string; label: string; checked: boolean; onChange: (on: boolean) => void };

function SwitchRow({ title, description, label, checked, onChange }: SwitchRowProps) {
  return (
    <li className="settings-row">
      <span className="settings-row__text">
        <span className="settings-row__title">{title}</span>
        <span className="settings-row__description">{description}</span>
      </span>
      <Switch checked={checked} onCheckedChange={onChange} aria-label={label} />
    </li>
  );
}

function FlagsPanel(props: ControlPanelScreenProps & { settings: JsonRecord }) {
  const flags = flagEntries(props.settings);
  const enabled = flags.filter((flag) => flag.enabled).length;
  return (
    <TerminalPanel className="terminal-panel--flat flags-panel" title="Флаги" meta={`${enabled}/${flags.length}`} contentClassName="flags-panel__content">
      <ul className="settings-rows scrollbar-custom">
        <SwitchRow
          title="Режим отладки"
          description="Открывает журнал после запуска"
          label="Режим отладки лаунчера"
          checked={props.debugEnabled}
          onChange={props.onDebugToggle}
        />
        <SwitchRow
          title="Закрывать лаунчер"
          description="Закрывает лаунчер после запуска игры"
          label="Закрывать лаунчер после запуска"
          checked={props.closeAfterLaunch}
          onChange={props.onCloseAfterLaunchToggle}
        />
        {flags.map((flag, index) => {
          const text = flagText(flag.name);
          return (
            <SwitchRow
              key={`${flag.name}-${index}`}
              title={text.title}
              description={text.description}
              label={`Флаг: ${text.title}`}
              checked={flag.enabled}
              onChange={(on) => props.onFlagToggle(flag.name, on)}
            />
          );
        })}
      </ul>
    </TerminalPanel>
  );
}
