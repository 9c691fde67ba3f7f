// The gate's flows over the root: boot, automatic and manual sign-in, what follows
// a sign-in, persistence of the form, the way back to the login gate and logout.
// Each failure text here is the one the product shows.
import type { AuthMethod } from "../model/records";
import { returnToLogin, type RootPort } from "../model/root-state";
import type { RememberState } from "../storage/remember-state";
import type { FlowDeps } from "./flow-deps";

export const BOOT_CAPTIONS = {
  sync: "Синхронизация с runtime API…",
  methods: "Загрузка протоколов авторизации…",
  stored: "Проверка сохраненного пропуска…",
  profiles: "Загрузка реестра граждан…",
  sectors: "Загрузка секторов…",
} as const;

export const BOOT_FAILURE_PREFIX = "Сбой инициализации терминала: ";
export const SIGN_IN_FAILURE = "Сбой протокола";

export type Credentials = RememberState;

const ignore = () => undefined;

// The text form of a rejection: command failures are texts already.
export function failureText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  try {
    return typeof failure === "object" && failure !== null ? JSON.stringify(failure) : String(failure);
  } catch {
    return String(failure);
  }
}

// The remembered method if any, else the name of the first method of the full list.
export function pickEffectiveMethod(rememberedMethod: string, methods: unknown[]): string {
  if (rememberedMethod) return rememberedMethod;
  const first = methods[0];
  if (typeof first === "object" && first !== null) {
    const name = (first as { name?: unknown }).name;
    if (name !== undefined && name !== null) return String(name);
  }
  return "";
}

export async function logout(deps: Pick<FlowDeps, "port" | "guards" | "api">): Promise<void> {
  await deps.api.userExit().catch(ignore);
  returnToLogin(deps);
}

// Saves or clears the remembered credentials and tells the native side; loads the
// profiles. A failure of the profile loading propagates.
async function completeAuthorization(deps: FlowDeps, authorization: unknown, credentials: Credentials) {
  const { port, api } = deps;
  port.set({ error: "" });
  if (credentials.remember) {
    await deps.remember.save({ ...credentials, remember: true });
    await api.setRemember(true).catch(ignore);
  } else {
    await deps.remember.clear();
    await api.setRemember(false).catch(ignore);
  }
  const profiles = await deps.loadProfiles(api, authorization);
  port.set({ profiles, selectedProfileId: profiles.length === 1 ? profiles[0].id : "" });
  return profiles;
}

export async function onAuthorized(deps: FlowDeps, authorization: unknown, credentials: Credentials): Promise<void> {
  const { port, api } = deps;
  port.set({ bootMessage: BOOT_CAPTIONS.profiles });
  const profiles = await completeAuthorization(deps, authorization, credentials);
  const lastId = deps.lastProfile.read().profileId;
  const chosen =
    (lastId ? profiles.find((profile) => profile.id === lastId) : undefined) ??
    (profiles.length === 1 ? profiles[0] : undefined);
  if (!chosen) {
    port.openScreen("profiles");
    return;
  }
  port.set({ selectedProfileId: chosen.id });
  deps.lastProfile.write(chosen.id);
  port.set({ bootMessage: BOOT_CAPTIONS.sectors });
  await deps.loadSectors(port, api);
}

// Two attempts: the service's own session first, then the remembered password.
// Reports success or not; never sets an error text.
export async function tryStoredSignIn(deps: FlowDeps, remembered: RememberState, effectiveMethod: string): Promise<boolean> {
  const { api } = deps;
  const credentials: Credentials = {
    remember: true,
    login: remembered.login,
    password: remembered.password,
    methodName: effectiveMethod || remembered.methodName,
  };
  try {
    if (effectiveMethod) await api.selectMethod(effectiveMethod);
    const authorization = await api.tryAuthorize(null);
    await onAuthorized(deps, authorization, credentials);
    return true;
  } catch {
    // Fall through to the password attempt.
  }
  if (!remembered.login || !remembered.password) return false;
  try {
    const authorization = await api.authorize(remembered.login, remembered.password, effectiveMethod);
    await onAuthorized(deps, authorization, credentials);
    return true;
  } catch {
    return false;
  }
}

export async function bootTerminal(deps: FlowDeps): Promise<void> {
  const { port, api } = deps;
  port.set({ screen: "boot", error: "" });
  // The stored flag is read at once and the credentials meanwhile: their password waits
  // for its sealing code to load and may wait for the keyring, and the service need not.
  const remembers = deps.remember.remembers();
  const reading = deps.remember.load();
  port.set({ remember: remembers });
  // The three calls leave together and the native side runs them in the order sent. The
  // page's first render holds the main thread for a few hundred milliseconds; waiting
  // for each answer before sending the next put the service's first request behind it.
  // Only records a flag natively; the boot goes on whatever it answers.
  const flagged = api.setRemember(remembers).catch(ignore);
  const initialized = api.loginInit();
  const methodsAnswer = api.getMethods();
  // Read in turn below; a methods answer after a failed login_init is not read at all.
  initialized.catch(ignore);
  methodsAnswer.catch(ignore);
  const remembered = await reading;
  await flagged;
  port.set({ login: remembered.login, password: remembered.password, methodName: remembered.methodName });
  port.set({ rememberHydrated: true });

  let effectiveMethod: string;
  try {
    port.set({ bootMessage: BOOT_CAPTIONS.sync });
    await initialized;
    port.set({ bootMessage: BOOT_CAPTIONS.methods });
    const answer = await methodsAnswer;
    const methods = Array.isArray(answer) ? answer : [];
    port.set({ methods: methods as AuthMethod[] });
    effectiveMethod = pickEffectiveMethod(remembered.methodName, methods);
    if (effectiveMethod) port.set({ methodName: effectiveMethod });
  } catch (failure) {
    port.set({ error: BOOT_FAILURE_PREFIX + failureText(failure), screen: "login" });
    return;
  }

  if (remembered.remember) {
    port.set({ screen: "boot", bootMessage: BOOT_CAPTIONS.stored });
    if (await tryStoredSignIn(deps, remembered, effectiveMethod)) return;
  }
  port.openScreen("login");
}

export async function submitSignIn(deps: FlowDeps, event?: { preventDefault(): void }): Promise<void> {
  const { port, api } = deps;
  event?.preventDefault();
  port.set({ loading: true, error: "" });
  const { remember, login, password, methodName } = port.get();
  try {
    if (!remember) await deps.remember.clear();
    if (methodName) await api.selectMethod(methodName);
    const authorization = await api.authorize(login, password, methodName);
    await onAuthorized(deps, authorization, { remember, login, password, methodName });
  } catch {
    port.set({ error: SIGN_IN_FAILURE });
  } finally {
    port.set({ loading: false });
  }
}

// Runs after hydration on every change of the four form values; failures are ignored.
export async function persistRememberState(
  deps: Pick<FlowDeps, "api" | "remember">,
  form: Credentials,
): Promise<void> {
  await deps.remember.save(form).catch(ignore);
  await deps.api.setRemember(form.remember).catch(ignore);
}

export function formCredentials(port: RootPort): Credentials {
  const { remember, login, password, methodName } = port.get();
  return { remember, login, password, methodName };
}
