// A document and window that a test hides, shows, blurs and focuses, each firing the
// event the page's own document would fire (`visibilitychange`, `blur`, `focus`).
import { AttentionTracker } from "../components/page-attention";

export class FakeAttention {
  private readonly page = new EventTarget();
  private readonly view = new EventTarget();
  private visibility: DocumentVisibilityState = "visible";
  readonly tracker: AttentionTracker;

  constructor() {
    const source = Object.assign(this.page, { defaultView: this.view }) as EventTarget & {
      defaultView: EventTarget;
      visibilityState: DocumentVisibilityState;
    };
    Object.defineProperty(source, "visibilityState", { get: () => this.visibility });
    this.tracker = new AttentionTracker(source as never);
  }

  hide(): void {
    this.visibility = "hidden";
    this.page.dispatchEvent(new Event("visibilitychange"));
  }

  show(): void {
    this.visibility = "visible";
    this.page.dispatchEvent(new Event("visibilitychange"));
  }

  blur(): void {
    this.view.dispatchEvent(new Event("blur"));
  }

  focus(): void {
    this.view.dispatchEvent(new Event("focus"));
  }
}
