// Whether anybody can be watching the page: it is shown (not minimised or hidden, the
// page's `visibilitychange`) and its window has the focus. GTK 3 on Wayland is never told
// that a window was minimised, so there the focus is the only sign that the player went
// elsewhere. The window is created focused, so until a `blur` the page counts as focused,
// also on a desktop that never hands the window the keyboard.
export type AttentionSource = Pick<Document, "visibilityState" | "addEventListener"> & {
  defaultView: Pick<Window, "addEventListener"> | null;
};

export type Attention = { shown: boolean; focused: boolean };

export const isWatched = ({ shown, focused }: Attention): boolean => shown && focused;

// Follows one document for the life of the page, so that a part made later (a preview
// mounted while the window is in the background) starts from what happened before it.
export class AttentionTracker {
  private focused = true;
  private readonly listeners = new Set<(attention: Attention) => void>();

  constructor(private readonly source: AttentionSource) {
    const report = () => {
      const now = this.state;
      for (const listener of [...this.listeners]) listener(now);
    };
    source.addEventListener("visibilitychange", report);
    source.defaultView?.addEventListener("focus", () => {
      this.focused = true;
      report();
    });
    source.defaultView?.addEventListener("blur", () => {
      this.focused = false;
      report();
    });
  }

  get state(): Attention {
    return { shown: this.source.visibilityState === "visible", focused: this.focused };
  }

  // Calls `listener` with every change from now on; the returned function stops it.
  subscribe(listener: (attention: Attention) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}

let page: AttentionTracker | null = null;

// The tracker of this page's document, made on first use (the gate asks at start).
export function pageAttention(): AttentionTracker {
  page ??= new AttentionTracker(document);
  return page;
}
