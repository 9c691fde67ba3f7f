// The workspace chunk: a body drawn before the chunk arrives shows up once it does; a
// body drawn after the chunk was fetched draws in the same render, with no empty turn. Each test takes a fresh copy of the loader, so no chunk request carries over.
import { render, screen } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";

import type { WorkspaceContext } from "../model/workspace-context";
import { fakeCommands, fakeRoot } from "../tests/fake-root";

const root = fakeRoot({ screen: "download" });
const progressContext: WorkspaceContext = {
  port: root,
  api: fakeCommands({}),
  state: root.state,
  returnToLogin: vi.fn(),
  logout: vi.fn(),
  guards: { autoContinuedProfileId: "" },
};

async function freshLoader() {
  vi.resetModules();
  return import("./load-workspace");
}

describe("WorkspaceBody", () => {
  // The test's own limit covers the wait below, which a loaded machine may need in full.
  test("drawn before the chunk has arrived, the body appears when it does", { timeout: 20_000 }, async () => {
    const { WorkspaceBody } = await freshLoader();
    const { container } = render(<WorkspaceBody draw={(chunk) => chunk.screenBody("download", progressContext)} />);
    expect(container).toBeEmptyDOMElement();
    // Generous: the test runner compiles the whole chunk on this first import.
    expect(await screen.findByRole("button", { name: "Стоп" }, { timeout: 10_000 })).toBeInTheDocument();
  });

  test("fetched ahead, the body is there in the first render", async () => {
    const { WorkspaceBody, loadWorkspace } = await freshLoader();
    await loadWorkspace();
    render(<WorkspaceBody draw={(chunk) => chunk.screenBody("download", progressContext)} />);
    expect(screen.getByRole("button", { name: "Стоп" })).toBeInTheDocument();
  });

  test("the chunk is requested once", async () => {
    const { loadWorkspace } = await freshLoader();
    expect(loadWorkspace()).toBe(loadWorkspace());
  });
});
