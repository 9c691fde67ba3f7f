// The skin viewer's life: one viewer per preview, updates and release of its context;
// the pose a fresh viewer gets.
import { WalkingAnimation } from "skinview3d";
import { describe, expect, test, vi } from "vitest";

import { deferred } from "../testing/fake-root";
import { SkinPreviewController, type PreviewViewer } from "./skin-preview-controller";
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
    renderer: { getContext: () => ({ getExtension: (name: string) => (name === "WEBGL_lose_context" ? { loseContext } : null) }) },
  };
  return { viewer: viewer as unknown as PreviewViewer & typeof viewer, loseContext };
}

const canvas = {} as HTMLCanvasElement;
const options = { skinUrl: "skin.png", capeUrl: "cape.png", width: 84, height: 152 };

describe("SkinPreviewController", () => {
  test("creates one viewer with the size, loads both textures, then reports ready", async () => {
    const { viewer } = fakeViewer();
    const make = vi.fn(() => viewer);
    const onReady = vi.fn();
    const controller = new SkinPreviewController(canvas, options, async () => make);
    await controller.start(onReady);
    expect(make).toHaveBeenCalledExactlyOnceWith(canvas, { width: 84, height: 152 });
    expect(viewer.loadSkin).toHaveBeenCalledWith("skin.png");
    expect(viewer.loadCape).toHaveBeenCalledWith("cape.png");
    expect(onReady).toHaveBeenCalledWith(viewer, canvas);
  });

  test("loads no cape when none is given", async () => {
    const { viewer } = fakeViewer();
    await new SkinPreviewController(canvas, { ...options, capeUrl: "" }, async () => () => viewer).start();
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
    const controller = new SkinPreviewController(canvas, options, async () => () => viewer);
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
    const controller = new SkinPreviewController(canvas, options, () => pending.promise);
    const started = controller.start();
    controller.update({ ...options, skinUrl: "late.png", capeUrl: "" });
    pending.resolve(() => viewer);
    await started;
    expect(viewer.loadSkin).toHaveBeenCalledExactlyOnceWith("late.png");
    expect(viewer.loadCape).not.toHaveBeenCalled();
  });

  test("dispose releases the viewer and its WebGL context once", async () => {
    const { viewer, loseContext } = fakeViewer();
    const controller = new SkinPreviewController(canvas, options, async () => () => viewer);
    await controller.start();
    controller.dispose();
    controller.dispose();
    controller.update({ ...options, skinUrl: "after.png" });
    expect(viewer.dispose).toHaveBeenCalledTimes(1);
    expect(loseContext).toHaveBeenCalledTimes(1);
    expect(viewer.loadSkin).not.toHaveBeenCalledWith("after.png");
  });

  test("a preview removed while the library loads never creates a viewer", async () => {
    const { viewer } = fakeViewer();
    const make = vi.fn(() => viewer);
    const pending = deferred<typeof make>();
    const onReady = vi.fn();
    const controller = new SkinPreviewController(canvas, options, () => pending.promise);
    const started = controller.start(onReady);
    controller.dispose();
    pending.resolve(make);
    await started;
    expect(make).not.toHaveBeenCalled();
    expect(onReady).not.toHaveBeenCalled();
  });

  test("a failing texture load is not reported", async () => {
    const { viewer } = fakeViewer();
    viewer.loadSkin.mockRejectedValue(new Error("404"));
    const onReady = vi.fn();
    await new SkinPreviewController(canvas, options, async () => () => viewer).start(onReady);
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
