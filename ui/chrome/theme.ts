// The theme controller: applies the stored theme before the first draw and defines
// window.toggleTheme. The theme is only the `dark` class on the document root.
export const THEME_KEY = "theme";

declare global {
  interface Window {
    toggleTheme?: () => void;
  }
}

// Missing or empty means dark; "auto" follows the system, once, at load.
export function isDarkTheme(stored: string | null, systemDark: boolean): boolean {
  const value = stored || "dark";
  return value === "dark" || (value === "auto" && systemDark);
}

export function initTheme(win: Window = window): void {
  const root = win.document.documentElement;
  const systemDark = win.matchMedia?.("(prefers-color-scheme: dark)").matches ?? false;
  root.classList.toggle("dark", isDarkTheme(win.localStorage.getItem(THEME_KEY), systemDark));
  win.toggleTheme = () => {
    const nowDark = root.classList.toggle("dark");
    win.localStorage.setItem(THEME_KEY, nowDark ? "dark" : "light");
  };
}
