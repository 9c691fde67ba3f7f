// The start-up body: an empty area; the preloader gives all feedback.
export function BootScreen() {
  return <div className="boot-screen" data-screen="boot" />;
}
