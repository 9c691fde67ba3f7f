// The skin viewer's life: previews borrow viewers from a pool, show their canvas, draw it
// while anybody can watch, pass on updates and hand them back; the pose a viewer gets.
import { WalkingAnimation } from "skinview3d";
import { describe, expect, test, vi } from "vitest";

import { FakeAttention } from "../../tests/fake-attention";
import { manualFrames } from "../../tests/manual-frames";
import { deferred } from "../../tests/fake-root";
import { SkinPreviewController, ViewerPool, type PreviewDrawing, type PreviewViewer } from "./skin-preview-controller";
import { poseViewer, type PosedViewer } from "./walking-pose";

function fakeViewer() {
  const loseContext = vi.fn();
  const viewer = {
    loadSkin: vi.fn(async () => {}),
    resetSkin: vi.fn(),
    loadCape: vi.fn(async () => {}),
    resetCape: vi.fn(),
    setSize: vi.fn(),
    dispose: vi.fn(),
    renderPaused: false,
    animation: { update: vi.fn() } as unknown,
    playerObject: {},
    render: vi.fn(),
    canvas: { id: "viewer-canvas" } as unknown as HTMLCanvasElement,
    renderer: { getContext: () => ({ getExtension: (name: string) => (name === "WEBGL_lose_context" ? { loseContext } : null) }) },
  };
  return { viewer: viewer as unknown as PreviewViewer & typeof viewer, loseContext };
}

const fakeHost = () => ({ replaceChildren: vi.fn() });
const options = { skinUrl: "skin.png", capeUrl: "cape.png", width: 84, height: 152 };

// How the previews of a test draw: every display frame, on frames the test runs.
function drawing(): PreviewDrawing & { page: FakeAttention; frames: ReturnType<typeof manualFrames> } {
  const page = new FakeAttention();
  return { framesPerSecond: null, attention: page.tracker, frames: manualFrames(), page };
}

function preview(viewer: PreviewViewer, pool = new ViewerPool(), settings = options, drawn = drawing()) {
  const host = fakeHost();
  const make = vi.fn(() => viewer);
  const controller = new SkinPreviewController(host, settings, async () => make, pool, drawn);
  return { controller, host, make, ...drawn };
}

describe("SkinPreviewController", () => {
  test("makes a viewer with the size, loads both textures, shows its canvas, then reports ready", async () => {
    const { viewer } = fakeViewer();
    const { controller, host, make } = preview(viewer);
    const onReady = vi.fn();
    await controller.start(onReady);
    expect(make).toHaveBeenCalledExactlyOnceWith({ width: 84, height: 152 });
    expect(viewer.loadSkin).toHaveBeenCalledWith("skin.png");
    expect(viewer.loadCape).toHaveBeenCalledWith("cape.png");
    expect(host.replaceChildren).toHaveBeenCalledExactlyOnceWith(viewer.canvas);
    expect(onReady).toHaveBeenCalledWith(viewer, viewer.canvas);
  });

  test("loads no cape when none is given", async () => {
    const { viewer } = fakeViewer();
    await preview(viewer, new ViewerPool(), { ...options, capeUrl: "" }).controller.start();
    expect(viewer.loadCape).not.toHaveBeenCalled();
  });

  test.each([
    ["a new skin loads it", { skinUrl: "b.png" }, "loadSkin", ["b.png"]],
    ["an empty skin resets it", { skinUrl: "" }, "resetSkin", []],
    ["a new cape loads it", { capeUrl: "c2.png" }, "loadCape", ["c2.png"]],
    ["an empty cape removes it", { capeUrl: "" }, "resetCape", []],
    ["a new width resizes", { width: 100 }, "setSize", [100, 152]],
    ["a new height resizes", { height: 200 }, "setSize", [84, 200]],
  ] as const)("%s", async (_case, change, method, args) => {
    const { viewer } = fakeViewer();
    const { controller } = preview(viewer);
    await controller.start();
    for (const fn of [viewer.loadSkin, viewer.loadCape, viewer.setSize]) fn.mockClear();
    controller.update({ ...options, ...change });
    expect(viewer[method]).toHaveBeenCalledWith(...args);
    const others = (["loadSkin", "resetSkin", "loadCape", "resetCape", "setSize"] as const).filter((name) => name !== method);
    for (const name of others) expect(viewer[name]).not.toHaveBeenCalled();
  });

  test("changes made before the viewer exists are loaded when it arrives", async () => {
    const { viewer } = fakeViewer();
    const pending = deferred<() => typeof viewer>();
    const controller = new SkinPreviewController(fakeHost(), options, () => pending.promise, new ViewerPool(), drawing());
    const started = controller.start();
    controller.update({ ...options, skinUrl: "late.png", capeUrl: "" });
    pending.resolve(() => viewer);
    await started;
    expect(viewer.loadSkin).toHaveBeenCalledExactlyOnceWith("late.png");
    expect(viewer.loadCape).not.toHaveBeenCalled();
  });

  test("a removed preview hands its viewer back paused and emptied, once, without releasing it", async () => {
    const { viewer, loseContext } = fakeViewer();
    const { controller, host, frames } = preview(viewer);
    await controller.start();
    controller.dispose();
    expect(frames.waiting).toBe(0);
    controller.dispose();
    controller.update({ ...options, skinUrl: "after.png" });
    expect(host.replaceChildren).toHaveBeenLastCalledWith();
    expect(viewer).toMatchObject({ renderPaused: true, animation: null });
    expect(viewer.resetSkin).toHaveBeenCalledTimes(1);
    expect(viewer.resetCape).toHaveBeenCalledTimes(1);
    expect(viewer.loadSkin).not.toHaveBeenCalledWith("after.png");
    expect(viewer.dispose).not.toHaveBeenCalled();
    expect(loseContext).not.toHaveBeenCalled();
  });

  test("the next preview takes the handed-back viewer and shows its own skin and size", async () => {
    const pool = new ViewerPool();
    const { viewer } = fakeViewer();
    const first = preview(viewer, pool);
    await first.controller.start();
    first.controller.dispose();

    const next = preview(fakeViewer().viewer, pool, { skinUrl: "next.png", capeUrl: "", width: 90, height: 160 });
    const onReady = vi.fn();
    await next.controller.start(onReady);
    expect(next.make).not.toHaveBeenCalled();
    expect(viewer.setSize).toHaveBeenLastCalledWith(90, 160);
    expect(viewer.loadSkin).toHaveBeenLastCalledWith("next.png");
    expect(next.frames.waiting).toBe(1);
    expect(next.host.replaceChildren).toHaveBeenCalledWith(viewer.canvas);
    expect(onReady).toHaveBeenCalledWith(viewer, viewer.canvas);
  });

  test("the pool keeps one idle viewer and releases a second one with its WebGL context", async () => {
    const pool = new ViewerPool();
    const kept = fakeViewer();
    const extra = fakeViewer();
    pool.giveBack(kept.viewer);
    pool.giveBack(extra.viewer);
    expect([kept.viewer.dispose, kept.loseContext].map((fn) => fn.mock.calls.length)).toEqual([0, 0]);
    expect([extra.viewer.dispose, extra.loseContext].map((fn) => fn.mock.calls.length)).toEqual([1, 1]);
    expect(pool.take()).toBe(kept.viewer);
    expect(pool.take()).toBeNull();
  });

  test("a preview removed while the library loads never takes or makes a viewer", async () => {
    const pool = new ViewerPool();
    const idle = fakeViewer().viewer;
    pool.giveBack(idle);
    const make = vi.fn(() => fakeViewer().viewer);
    const pending = deferred<typeof make>();
    const onReady = vi.fn();
    const controller = new SkinPreviewController(fakeHost(), options, () => pending.promise, pool, drawing());
    const started = controller.start(onReady);
    controller.dispose();
    pending.resolve(make);
    await started;
    expect(make).not.toHaveBeenCalled();
    expect(onReady).not.toHaveBeenCalled();
    expect(pool.take()).toBe(idle);
  });

  test("draws in its own loop, never the library's, and stands still while the page is hidden or unfocused", async () => {
    const { viewer } = fakeViewer();
    const { controller, frames, page } = preview(viewer);
    await controller.start();
    expect(viewer.renderPaused).toBe(true);
    const drawnAfter = (time: number) => {
      viewer.render.mockClear();
      frames.run(time);
      return viewer.render.mock.calls.length;
    };
    expect(drawnAfter(0)).toBe(1);
    // [what happens, frames drawn on the next display frame]
    const steps: [() => void, number][] = [
      [() => page.hide(), 0],
      [() => page.show(), 1],
      [() => page.blur(), 0],
      [() => page.hide(), 0],
      [() => page.show(), 0],
      [() => page.focus(), 1],
    ];
    steps.forEach(([change, drawn], index) => {
      change();
      expect([index, drawnAfter(100 * (index + 1))]).toEqual([index, drawn]);
    });
  });

  test("a preview made while the window is in the background waits for the focus", async () => {
    const { viewer } = fakeViewer();
    const drawn = drawing();
    drawn.page.blur();
    await preview(viewer, new ViewerPool(), options, drawn).controller.start();
    expect(drawn.frames.waiting).toBe(0);
    drawn.page.focus();
    expect(drawn.frames.waiting).toBe(1);
  });

  test("a skin that arrives while the preview stands still is drawn once, in the pose it had", async () => {
    const { viewer } = fakeViewer();
    const skin = deferred<void>();
    viewer.loadSkin.mockReturnValue(skin.promise);
    const drawn = drawing();
    drawn.page.hide();
    await preview(viewer, new ViewerPool(), { ...options, capeUrl: "" }, drawn).controller.start();
    await Promise.resolve();
    expect(viewer.render).not.toHaveBeenCalled();
    skin.resolve();
    await skin.promise;
    await Promise.resolve();
    expect(viewer.render).toHaveBeenCalledTimes(1);
    expect(viewer.animation?.update).not.toHaveBeenCalled();
  });

  test("a failing texture load is not reported", async () => {
    const { viewer } = fakeViewer();
    viewer.loadSkin.mockRejectedValue(new Error("404"));
    const onReady = vi.fn();
    await preview(viewer).controller.start(onReady);
    await Promise.resolve();
    expect(onReady).toHaveBeenCalled();
  });
});

describe("poseViewer", () => {
  const posed = (disposed = false) =>
    ({ controls: { enableRotate: true, enableZoom: true, enablePan: true }, animation: null, disposed }) as unknown as PosedViewer;

  test.each([
    ["walks when motion is allowed", false, false, true],
    ["stands still when the system asks for reduced motion", true, false, false],
    ["gives a viewer disposed meanwhile no animation", false, true, false],
  ])("%s", async (_case, reducedMotion, disposed, walks) => {
    const viewer = posed(disposed);
    await poseViewer(viewer, reducedMotion);
    expect(viewer.animation instanceof WalkingAnimation).toBe(walks);
    expect(viewer.controls).toMatchObject({ enableRotate: false, enableZoom: false, enablePan: false });
  });
});
