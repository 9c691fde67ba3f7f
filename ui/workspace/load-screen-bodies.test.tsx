// The workspace bodies' chunk: a body drawn before the chunk arrives shows up once it
// does; a body drawn after the chunk was fetched draws in the same render, with no empty
// turn. Each test takes a fresh copy of the loader, so no chunk request carries over.
import { act, render, screen } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";

async function freshLoader() {
  vi.resetModules();
  return import("./load-screen-bodies");
}

describe("ScreenBody", () => {
  test("drawn before the chunk has arrived, the body appears when it does", async () => {
    const { ScreenBody } = await freshLoader();
    // Awaited, so that React retries the suspended body inside the test's act scope.
    await act(async () => {
      const { container } = render(
        <ScreenBody draw={({ ProgressScreen }) => <ProgressScreen launchState={null} onCancel={() => undefined} />} />,
      );
      expect(container).toBeEmptyDOMElement();
    });
    expect(await screen.findByRole("button", { name: "Стоп" })).toBeInTheDocument();
  });

  test("fetched ahead, the body is there in the first render", async () => {
    const { ScreenBody, loadScreenBodies } = await freshLoader();
    await loadScreenBodies();
    render(<ScreenBody draw={({ ProgressScreen }) => <ProgressScreen launchState={null} onCancel={() => undefined} />} />);
    expect(screen.getByRole("button", { name: "Стоп" })).toBeInTheDocument();
  });

  test("the chunk is requested once", async () => {
    const { loadScreenBodies } = await freshLoader();
    expect(loadScreenBodies()).toBe(loadScreenBodies());
  });
});
