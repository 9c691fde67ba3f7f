// The community's external pages and the click handlers that open them in the
// user's browser; modified or already-handled clicks are left to the browser.
import { BUILD_SETTINGS } from "./build-settings";
import { openUrl } from "./open-url";

export type LinkClick = {
  defaultPrevented: boolean;
  button: number;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  preventDefault(): void;
};

export class ExternalLinks {
  static readonly SITE_URL = BUILD_SETTINGS.siteUrl;
  static readonly REGISTER_URL = `${BUILD_SETTINGS.siteUrl}/auth/register`;
  static readonly FORGOT_PASSWORD_URL = `${BUILD_SETTINGS.siteUrl}/auth/forgot-password`;
  static readonly DISCORD_URL = BUILD_SETTINGS.inviteUrl;

  static shouldLetBrowserHandle(event: LinkClick): boolean {
    return (
      event.defaultPrevented || event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey
    );
  }

  // Resolves once the address was handed to the opener or, failing that, to window.open.
  static async openExternal(url: string, event?: LinkClick): Promise<void> {
    if (event && ExternalLinks.shouldLetBrowserHandle(event)) return;
    event?.preventDefault();
    try {
      await openUrl(url);
    } catch {
      window.open(url, "_blank", "noopener,noreferrer");
    }
  }

  static openSite = (event?: LinkClick) => ExternalLinks.openExternal(ExternalLinks.SITE_URL, event);
  static openRegister = (event?: LinkClick) => ExternalLinks.openExternal(ExternalLinks.REGISTER_URL, event);
  static openDiscord = (event?: LinkClick) => ExternalLinks.openExternal(ExternalLinks.DISCORD_URL, event);
  static openForgotPassword = (event?: LinkClick) =>
    ExternalLinks.openExternal(ExternalLinks.FORGOT_PASSWORD_URL, event);
}
