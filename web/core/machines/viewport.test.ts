// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  CANVAS_CENTRE,
  initialViewport,
  panTo,
  startPan,
  toCanvas,
  wheelFactor,
  zoomAt,
  zoomIn,
  zoomOut,
  zoomPercent,
  type Viewport,
} from './viewport'

/** Where a content point lands on the canvas. */
const project = (v: Viewport, p: { x: number; y: number }) => ({
  x: v.x + p.x * v.scale,
  y: v.y + p.y * v.scale,
})
const repeat = (n: number, step: (v: Viewport) => Viewport) =>
  Array.from({ length: n }).reduce<Viewport>((v) => step(v), initialViewport())

describe('network map viewport', () => {
  it.each([
    ['in', zoomIn, 250],
    ['out', zoomOut, 45],
  ])('zooming %s repeatedly stops at %i percent', (_, step, percent) => {
    expect(zoomPercent(repeat(30, step))).toBe(percent)
    expect(zoomPercent(repeat(1, step))).toBe(step === zoomIn ? 115 : 85)
  })

  it.each([
    [{ x: 0, y: 0, scale: 1 }, 1.15, CANVAS_CENTRE],
    [{ x: 40, y: -30, scale: 2 }, 0.9, { x: 100, y: 500 }],
    [{ x: -200, y: 10, scale: 0.5 }, 1.1, { x: 1000, y: 0 }],
  ])('keeps the focus point in place (%j x %s at %j)', (view, factor, focus) => {
    const next = zoomAt(view, factor, focus)
    const under = { x: (focus.x - view.x) / view.scale, y: (focus.y - view.y) / view.scale }
    const landed = project(next, under)
    expect(landed.x).toBeCloseTo(focus.x, 9)
    expect(landed.y).toBeCloseTo(focus.y, 9)
  })

  it('stays put at the limit', () => {
    const top = { x: 5, y: 6, scale: 2.5 }
    expect(zoomAt(top, 1.15, { x: 300, y: 300 })).toEqual(top)
  })

  it.each([
    [120, 0.9],
    [-3, 1.1],
    [0, 1.1],
  ])('a wheel delta of %i multiplies the scale by %s', (delta, factor) => {
    expect(wheelFactor(delta)).toBe(factor)
  })

  it.each([
    // A box of the canvas's own proportions: half size, at (10, 20).
    [{ left: 10, top: 20, width: 550, height: 310 }, [285, 175], { x: 550, y: 310 }],
    // A wider box: the canvas is fitted to the height and centred.
    [{ left: 0, top: 0, width: 1400, height: 620 }, [150, 0], { x: 0, y: 0 }],
  ])('converts a pointer in %j into canvas units', (box, [cx, cy], point) => {
    expect(toCanvas(cx!, cy!, box)).toEqual(point)
  })

  it('pans by the pointer’s way since the press, in canvas units', () => {
    const box = { left: 0, top: 0, width: 550, height: 310 }
    const pan = startPan(1, 100, 100, { x: 10, y: 20, scale: 1.5 })
    expect(panTo(pan, 130, 90, box)).toEqual({ x: 70, y: 0, scale: 1.5 })
    expect(panTo(pan, 100, 100, box)).toEqual({ x: 10, y: 20, scale: 1.5 })
  })
})
