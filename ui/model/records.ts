// The service's records as the page keeps them. Leaf module: it imports nothing, and
// every part of the page may import it.

// Records read from the service stay loosely typed; the workspace readers normalise them.
export type JsonRecord = Record<string, unknown>;

// One sign-in method as `login_get_methods` lists it.
export type AuthMethod = {
  name: string;
  displayName: string;
  visible: boolean;
  features: string[];
  details: unknown;
};

// A player profile, normalised by the registry's reader; `raw` is the service's record.
export type ProfileEntry = { id: string; title: string; raw: JsonRecord };

// A game server, normalised by the sector list's reader; `raw` is the service's record.
export type ServerEntry = {
  id: string;
  title: string;
  version: string;
  card_image: string;
  page_image: string;
  full_info?: JsonRecord;
  description?: string;
  raw: JsonRecord;
};
