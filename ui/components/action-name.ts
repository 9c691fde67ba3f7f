// Accessible name of the action buttons and tiles: the given name, else the label
// followed by ". " and the caption, or the label alone without a caption.
export function actionName(label: string, caption?: string, ariaLabel?: string): string {
  if (ariaLabel) return ariaLabel;
  return caption ? `${label}. ${caption}` : label;
}
