// The login gate: an identity column with the typed status line and community links,
// and the sign-in form. Every value comes from the root; every change goes back
// through a callback.
import { AnimatePresence } from "motion/react";
import * as m from "motion/react-m";
import { Globe, KeyRound, RadioTower } from "lucide-react";
import type { FormEvent } from "react";

import { ActionTile } from "../components/ActionTile";
import { BlinkingCursor } from "../components/BlinkingCursor";
import { paintGateBackdrop } from "../components/backdrops";
import { Input } from "../components/Input";
import { Label } from "../components/Label";
import { PaintedLayer } from "../components/PaintedLayer";
import { PrimaryLaunchButton } from "../components/PrimaryLaunchButton";
import { Select } from "../components/Select";
import { StaggeredField } from "../components/StaggeredField";
import { Switch } from "../components/Switch";
import { TerminalToast } from "../components/TerminalToast";
import { useTransientFlag } from "../components/use-transient-flag";
import { ExternalLinks } from "../ipc/external-links";
import { methodText, methodValue, visibleMethods } from "./methods";
import { useTypewriter } from "./use-typewriter";

export const GATE_STATUS_LINE = "контур кпп готов к проверке пропуска";
export const GATE_NOTICE_MS = 4000;

export type LoginGateProps = {
  methods: unknown;
  methodName: string;
  login: string;
  password: string;
  remember: boolean;
  loading: boolean;
  error: string;
  onMethodChange(value: string): void;
  onLoginChange(value: string): void;
  onPasswordChange(value: string): void;
  onRememberChange(value: boolean): void;
  onSubmit(event: FormEvent<HTMLFormElement>): void;
};

export function LoginGate(props: LoginGateProps) {
  const { methodName, login, password, remember, loading, error } = props;
  const methods = visibleMethods(props.methods);
  const typed = useTypewriter(GATE_STATUS_LINE);
  const noticeShown = useTransientFlag(error, GATE_NOTICE_MS);

  return (
    <div className="login-gate">
      <PaintedLayer className="login-gate__backdrop" paint={paintGateBackdrop} />
      <section className="login-gate__identity">
        <div className="login-gate__hero">
          <div className="ops-kicker">KPP://TARNWICK</div>
          <h1 className="login-gate__heading">Тарнвик</h1>
          <p className="login-gate__lead">Введи пропуск, затем выбери профиль и сектор.</p>
          <div className="login-gate__terminal" aria-live="polite">
            <span className="login-gate__typed">{typed}</span>
            <BlinkingCursor className="login-gate__cursor" />
          </div>
        </div>
        <div className="login-gate__links">
          <ActionTile
            icon={RadioTower}
            label="Discord"
            className="login-gate__link-tile"
            href={ExternalLinks.DISCORD_URL}
            target="_blank"
            rel="noopener noreferrer"
            onClick={(event) => void ExternalLinks.openDiscord(event)}
          />
          <ActionTile
            icon={Globe}
            label="Сайт"
            className="login-gate__link-tile"
            href={ExternalLinks.SITE_URL}
            target="_blank"
            rel="noopener noreferrer"
            onClick={(event) => void ExternalLinks.openSite(event)}
          />
        </div>
      </section>

      <form className="login-gate__form surface-glass" onSubmit={props.onSubmit}>
        <div className="login-gate__head">
          <h2 className="login-gate__title">Вход</h2>
          {loading ? <span className="login-gate__tag">Проверка</span> : null}
        </div>

        {methods.length > 1 ? (
          <StaggeredField index={0}>
            <Label className="terminal-form-label" htmlFor="auth-method">
              Метод
            </Label>
            <Select
              id="auth-method"
              aria-label="Метод авторизации"
              value={methodName}
              onChange={(event) => props.onMethodChange(event.target.value)}
            >
              {methods.map((method) => (
                <option key={methodValue(method)} value={methodValue(method)}>
                  {methodText(method)}
                </option>
              ))}
            </Select>
          </StaggeredField>
        ) : null}

        <StaggeredField index={1}>
          <Label className="terminal-form-label" htmlFor="username">
            Логин
          </Label>
          <Input
            id="username"
            name="username"
            type="text"
            placeholder="Gravik1337"
            autoComplete="username"
            spellCheck={false}
            autoFocus
            value={login}
            onChange={(event) => props.onLoginChange(event.target.value)}
          />
        </StaggeredField>

        <StaggeredField index={2}>
          <Label className="terminal-form-label" htmlFor="password">
            Пароль
          </Label>
          <Input
            id="password"
            name="password"
            type="password"
            placeholder="••••••••"
            autoComplete="current-password"
            value={password}
            onChange={(event) => props.onPasswordChange(event.target.value)}
          />
        </StaggeredField>

        <div className="login-gate__options">
          <label className="login-gate__remember">
            <Switch checked={remember} onCheckedChange={props.onRememberChange} aria-label="Сохранить пропуск" />
            <span>Запомнить</span>
          </label>
          <a
            className="login-gate__recover"
            href={ExternalLinks.FORGOT_PASSWORD_URL}
            target="_blank"
            rel="noopener noreferrer"
            aria-label="Восстановить доступ"
            onClick={(event) => void ExternalLinks.openForgotPassword(event)}
          >
            <KeyRound size={13} aria-hidden="true" />
            Восстановить
          </a>
        </div>

        <AnimatePresence initial={false}>
          {error ? (
            <m.div
              key="error"
              className="ops-error"
              role="alert"
              initial={{ opacity: 0, y: -4 }}
              animate={{ opacity: 1, y: 0 }}
              exit={{ opacity: 0, y: -4 }}
              transition={{ duration: 0.16 }}
            >
              {error}
            </m.div>
          ) : null}
        </AnimatePresence>

        <div className="login-gate__submit">
          <PrimaryLaunchButton
            type="submit"
            label="Войти"
            caption={loading ? "Проверка пропуска" : "Проверить пропуск"}
            state={loading ? "loading" : "ready"}
          />
        </div>
      </form>

      <TerminalToast shown={noticeShown} label="Сбой авторизации" message={error || "Данные неверны"} rise={8} />
    </div>
  );
}
