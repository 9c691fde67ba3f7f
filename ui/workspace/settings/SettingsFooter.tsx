// The footer of the control panel and the modules screen: the message, "Сбросить" and
// "Сохранить" (with the screen's own spinning icon while a save runs).
import { Check, RotateCcw, type LucideIcon } from "lucide-react";

import { Button } from "../../components/Button";
import { TerminalPanel } from "../../components/TerminalPanel";
import { joinClasses } from "../../components/join-classes";

export type SettingsFooterProps = {
  error: string;
  saving: boolean;
  onReset: () => void;
  onSave: () => void;
  savingIcon: LucideIcon;
};

export function SettingsFooter({ error, saving, onReset, onSave, savingIcon: SavingIcon }: SettingsFooterProps) {
  return (
    <TerminalPanel className={joinClasses("terminal-panel--flat", "settings-footer", { "settings-footer--failed": error !== "" })}>
      <span className="settings-footer__message" role={error !== "" ? "alert" : undefined}>
        {error !== "" ? error : "Изменения применятся после сохранения"}
      </span>
      <div className="settings-footer__buttons">
        <Button variant="outline" size="sm" className="settings-footer__button" disabled={saving} onClick={onReset}>
          <RotateCcw aria-hidden="true" />
          Сбросить
        </Button>
        <Button variant="accent" size="sm" className="settings-footer__button" disabled={saving} onClick={onSave}>
          {saving ? <SavingIcon aria-hidden="true" className="spin" /> : <Check aria-hidden="true" />}
          {saving ? "Сохранение…" : "Сохранить"}
        </Button>
      </div>
    </TerminalPanel>
  );
}
