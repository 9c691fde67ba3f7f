// The skin viewer's life: previews borrow viewers from a pool, show their canvas, pass
// on updates and hand them back; the pose a viewer gets.
import { WalkingAnimation } from "skinview3d";
import { describe, expect, test, vi } from "vitest";

import { deferred } from "../../tests/fake-root";
import { SkinPreviewController, ViewerPool, type PreviewViewer } from "./skin-preview-controller";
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
    animation: "walking" as unknown,
    canvas: { id: "viewer-canvas" } as unknown as HTMLCanvasElement,
    renderer: { getContext: () => ({ getExtension: (name: string) => (name === "WEBGL_lose_context" ? { loseContext } : null) }) },
  };
  return { viewer: viewer as unknown as PreviewViewer & typeof viewer, loseContext };
}

const fakeHost = () => ({ replaceChildren: vi.fn() });
const options = { skinUrl: "skin.png", capeUrl: "cape.png", width: 84, height: 152 };

function preview(viewer: PreviewViewer, pool = new ViewerPool(), settings = options) {
  const host = fakeHost();
  const make = vi.fn(() => viewer);
  const controller = new SkinPreviewController(host, settings, async () => make, pool);
  return { controller, host, make };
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
    const controller = new SkinPreviewController(fakeHost(), options, () => pending.promise, new ViewerPool());
    const started = controller.start();
    controller.update({ ...options, skinUrl: "late.png", capeUrl: "" });
    pending.resolve(() => viewer);
    await started;
    expect(viewer.loadSkin).toHaveBeenCalledExactlyOnceWith("late.png");
    expect(viewer.loadCape).not.toHaveBeenCalled();
  });

  test("a removed preview hands its viewer back paused and emptied, once, without releasing it", async () => {
    const { viewer, loseContext } = fakeViewer();
    const { controller, host } = preview(viewer);
    await controller.start();
    controller.dispose();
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
    expect(viewer.renderPaused).toBe(false);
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
    const controller = new SkinPreviewController(fakeHost(), options, () => pending.promise, pool);
    const started = controller.start(onReady);
    controller.dispose();
    pending.resolve(make);
    await started;
    expect(make).not.toHaveBeenCalled();
    expect(onReady).not.toHaveBeenCalled();
    expect(pool.take()).toBe(idle);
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
