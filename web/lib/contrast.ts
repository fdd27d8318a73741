// WCAG 2's contrast between two colours, for what picks or checks a text colour
// against the ground it stands on.

/** A colour as red, green and blue from 0 to 255 and its opacity from 0 to 1. */
export type Rgba = [r: number, g: number, b: number, a: number]

function luminance([r, g, b]: Rgba): number {
  const lin = (c: number) => {
    const v = c / 255
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4
  }
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)
}

/** The WCAG contrast ratio of two opaque colours. */
export function contrastRatio(a: Rgba, b: Rgba): number {
  const [x, y] = [luminance(a), luminance(b)]
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05)
}

/**
 * A colour given as CSS's HSL components in one text ("328 93% 46%", the form the
 * theme's custom properties hold); null when the text is not of that form.
 */
export function rgbOfHsl(text: string): Rgba | null {
  const m = /^\s*(-?[\d.]+)(?:deg)?[\s,]+([\d.]+)%[\s,]+([\d.]+)%\s*$/.exec(text)
  if (!m) return null
  const h = (((Number(m[1]) % 360) + 360) % 360) / 60
  const s = Math.min(1, Number(m[2]) / 100)
  const l = Math.min(1, Number(m[3]) / 100)
  const c = (1 - Math.abs(2 * l - 1)) * s
  const x = c * (1 - Math.abs((h % 2) - 1))
  const [r, g, b] =
    h < 1
      ? [c, x, 0]
      : h < 2
        ? [x, c, 0]
        : h < 3
          ? [0, c, x]
          : h < 4
            ? [0, x, c]
            : h < 5
              ? [x, 0, c]
              : [c, 0, x]
  const m0 = l - c / 2
  return [(r + m0) * 255, (g + m0) * 255, (b + m0) * 255, 1]
}

export const WHITE: Rgba = [255, 255, 255, 1]
export const BLACK: Rgba = [0, 0, 0, 1]

/**
 * Of white and black, the one that reads better on `ground`. One of them always reaches
 * 4.5:1 (at worst about 4.58:1, on a ground of luminance 0.18), whatever the ground.
 */
export function readableOn(ground: Rgba): Rgba {
  return contrastRatio(WHITE, ground) >= contrastRatio(BLACK, ground) ? WHITE : BLACK
}
