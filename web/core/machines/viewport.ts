// Pan and zoom of the network map: a translation in canvas units and a scale.
import { CANVAS_HEIGHT, CANVAS_WIDTH } from './network-map'

export interface Viewport {
  x: number
  y: number
  scale: number
}

export interface Point {
  x: number
  y: number
}

export const MIN_SCALE = 0.45
export const MAX_SCALE = 2.5
export const ZOOM_IN_FACTOR = 1.15
export const ZOOM_OUT_FACTOR = 0.85
export const WHEEL_IN_FACTOR = 1.1
export const WHEEL_OUT_FACTOR = 0.9
/** How long the viewport change after a zoom or reset stays animated. */
export const ZOOM_ANIMATION_MS = 180
export const CANVAS_CENTRE: Point = { x: CANVAS_WIDTH / 2, y: 310 }

export function initialViewport(): Viewport {
  return { x: 0, y: 0, scale: 1 }
}

export function clampScale(scale: number): number {
  return Math.min(MAX_SCALE, Math.max(MIN_SCALE, scale))
}

/** Multiplies the scale, keeping the canvas point under `focus` where it is. */
export function zoomAt(view: Viewport, factor: number, focus: Point): Viewport {
  const scale = clampScale(view.scale * factor)
  return {
    x: focus.x - ((focus.x - view.x) / view.scale) * scale,
    y: focus.y - ((focus.y - view.y) / view.scale) * scale,
    scale,
  }
}

export function zoomIn(view: Viewport): Viewport {
  return zoomAt(view, ZOOM_IN_FACTOR, CANVAS_CENTRE)
}

export function zoomOut(view: Viewport): Viewport {
  return zoomAt(view, ZOOM_OUT_FACTOR, CANVAS_CENTRE)
}

/** The wheel turned down (positive delta) zooms out. */
export function wheelFactor(deltaY: number): number {
  return deltaY > 0 ? WHEEL_OUT_FACTOR : WHEEL_IN_FACTOR
}

export function zoomPercent(view: Viewport): number {
  return Math.round(view.scale * 100)
}

export interface Box {
  left: number
  top: number
  width: number
  height: number
}

/**
 * Canvas units per pixel of the drawn canvas box: the whole canvas is fitted into
 * the box and centred, as an SVG view box is by default.
 */
function fit(box: Box): { k: number; offsetX: number; offsetY: number } {
  const k = Math.min(box.width / CANVAS_WIDTH, box.height / CANVAS_HEIGHT)
  if (!(k > 0)) return { k: 1, offsetX: 0, offsetY: 0 }
  return {
    k,
    offsetX: (box.width - CANVAS_WIDTH * k) / 2,
    offsetY: (box.height - CANVAS_HEIGHT * k) / 2,
  }
}

/** A pointer position on the page in canvas units. */
export function toCanvas(clientX: number, clientY: number, box: Box): Point {
  const { k, offsetX, offsetY } = fit(box)
  return { x: (clientX - box.left - offsetX) / k, y: (clientY - box.top - offsetY) / k }
}

/** A pointer movement on the page in canvas units. */
export function movementToCanvas(dx: number, dy: number, box: Box): Point {
  const { k } = fit(box)
  return { x: dx / k, y: dy / k }
}

export interface Pan {
  pointerId: number
  clientX: number
  clientY: number
  from: Viewport
}

export function startPan(pointerId: number, clientX: number, clientY: number, from: Viewport): Pan {
  return { pointerId, clientX, clientY, from: { ...from } }
}

/** The viewport at the press, moved by the pointer's way since the press. */
export function panTo(pan: Pan, clientX: number, clientY: number, box: Box): Viewport {
  const moved = movementToCanvas(clientX - pan.clientX, clientY - pan.clientY, box)
  return { x: pan.from.x + moved.x, y: pan.from.y + moved.y, scale: pan.from.scale }
}

export function viewportTransform(view: Viewport): string {
  return `translate(${view.x} ${view.y}) scale(${view.scale})`
}
