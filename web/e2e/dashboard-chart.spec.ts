import { expect, test } from './support/fixtures'
import {
  answerReport,
  chooseDashboardView,
  revealPanel,
  seededHistoryToday,
} from './support/dashboard'
import { startRootStation } from './startup-station'

// A dashboard bar chart as the manager reads it: the studio names under the
// bars, money on the value axis, and each bar's amount written on it.

test.describe.configure({ timeout: 40000 })

test('the store overview’s revenue chart names its studios and writes its amounts', async ({
  page,
  standin,
  useStandinHosts,
}) => {
  await useStandinHosts(page)
  await answerReport(standin, 'business-summary/revenue', {
    items: [
      { studioId: 'a', studioName: 'Buda', value: 412500 },
      { studioId: 'b', studioName: 'Pest', value: 98000 },
    ],
    total: 510500,
  })
  await page.setViewportSize({ width: 1366, height: 768 })
  await startRootStation(page, standin, 'admin')
  const chart = (await revealPanel(page, 'revenue')).getByTestId('bar-chart-plot')
  const texts = (selector: string) =>
    chart.locator(selector).evaluateAll((nodes) =>
      nodes.map((n) => ({
        text: (n.textContent ?? '').replace(/\u00a0/g, ' ').trim(),
        fill: getComputedStyle(n).fill,
        size: n.getBoundingClientRect().width,
      })),
    )

  // The axes draw their ticks once the plot has its size.
  await expect
    .poll(async () =>
      (await texts('[class*="axis-component"] [class*="tick-label"]')).map((t) => t.text),
    )
    .toEqual(expect.arrayContaining(['Buda', 'Pest', '0 Ft']))
  // The value axis may leave a grid line between two labelled ticks without a text.
  const ticks = (await texts('[class*="axis-component"] [class*="tick-label"]')).filter(
    (t) => t.text !== '',
  )
  for (const tick of ticks) {
    // A colour the SVG cannot read falls back to no fill at all.
    expect(tick.fill, `tick "${tick.text}"`).not.toMatch(/^(none|transparent|rgba\(0, 0, 0, 0\))$/)
    expect(tick.size, `tick "${tick.text}"`).toBeGreaterThan(0)
  }
  // Every value-axis tick is an amount in forints.
  const amounts = ticks.map((t) => t.text).filter((t) => !['Buda', 'Pest'].includes(t))
  expect(amounts.length).toBeGreaterThan(1)
  for (const amount of amounts) expect(amount).toMatch(/^-?\d{1,3}( \d{3})* Ft$/)

  // One value label on each bar, in the money format, drawn in white.
  const labels = chart.getByTestId('bar-chart-label')
  await expect
    .poll(async () => (await labels.allTextContents()).map((t) => t.replace(/\u00a0/g, ' ')).sort())
    .toEqual(['412 500 Ft', '98 000 Ft'])
  for (const colour of await labels.evaluateAll((n) => n.map((e) => getComputedStyle(e).color)))
    expect(colour).toBe('rgb(255, 255, 255)')
})

/** Relative luminance of an `rgb()`/`rgba()` colour laid over white. */
function luminance(colour: string): number {
  const [r, g, b, a = 1] = colour.match(/[\d.]+/g)!.map(Number)
  const lin = (c: number) => {
    const v = (c * a + 255 * (1 - a)) / 255
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4
  }
  return 0.2126 * lin(r!) + 0.7152 * lin(g!) + 0.0722 * lin(b!)
}
const contrast = (a: string, b: string) => {
  const [x, y] = [luminance(a), luminance(b)]
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05)
}

test.describe('a grouped chart of three series', () => {
  for (const days of [1, 2]) {
    test(`over ${days} day(s) writes each amount on its own drawn bar, readable there`, async ({
      page,
      standin,
      useStandinHosts,
    }) => {
      await useStandinHosts(page)
      const rows = Array.from({ length: days }, (_, d) => [
        { date: `2026-03-0${d + 1}`, type: 'cash', value: 22300 + d },
        { date: `2026-03-0${d + 1}`, type: 'card', value: 15000 + d },
        { date: `2026-03-0${d + 1}`, type: 'total', value: 37300 + d },
      ]).flat()
      await answerReport(standin, 'daily-overview/sales-chart', rows)
      await page.setViewportSize({ width: 1280, height: 800 })
      await startRootStation(page, standin, 'admin')
      await chooseDashboardView(page, 'Napi összesítő')
      const chart = (await revealPanel(page, 'sales-chart')).getByTestId('bar-chart-plot')
      const boxes = (selector: string) =>
        chart.locator(selector).evaluateAll((nodes) =>
          nodes.map((n) => {
            const r = n.getBoundingClientRect()
            const style = getComputedStyle(n)
            return {
              text: (n.textContent ?? '').replace(/\u00a0/g, ' '),
              left: r.left,
              right: r.right,
              top: r.top,
              bottom: r.bottom,
              colour: n instanceof SVGElement ? style.fill : style.color,
            }
          }),
        )
      const bars = () => boxes('[class*="grouped-bar-component"] path[class*="-bar"]')
      const labels = () => boxes('[data-testid="bar-chart-label"]')
      // The bars grow in; the labels follow them until they stand.
      await expect.poll(async () => (await labels()).length).toBe(days * 3)
      await expect
        .poll(async () => {
          const [b, l] = [await bars(), await labels()]
          return l.every((label, i) => {
            const bar = b[i]!
            const centre = (label.left + label.right) / 2
            return centre > bar.left && centre < bar.right && label.top >= bar.top - 20
          })
        })
        .toBe(true)
      const [drawnBars, written] = [await bars(), await labels()]
      expect(written.map((l) => l.text)).toEqual(
        rows.map(
          (r) => `${Math.floor(r.value / 1000)} ${String(r.value % 1000).padStart(3, '0')} Ft`,
        ),
      )
      written.forEach((label, i) => {
        const bar = drawnBars[i]!
        // Within the bar, on its colour; above it, on the white card.
        const ground = label.top >= bar.top ? bar.colour : 'rgb(255, 255, 255)'
        expect(
          contrast(label.colour, ground),
          `"${label.text}" on ${ground}`,
        ).toBeGreaterThanOrEqual(4.5)
      })
    })
  }
})

test('the revenue history writes each amount readable on its own segment, as the grouped charts do', async ({
  page,
  standin,
  useStandinHosts,
}) => {
  await useStandinHosts(page)
  await seededHistoryToday(standin)
  await page.setViewportSize({ width: 1366, height: 768 })
  await startRootStation(page, standin, 'admin')
  await chooseDashboardView(page, 'Forgalmi grafikon')
  const chart = page.getByTestId('bar-chart-plot')
  const boxes = (selector: string) =>
    chart.locator(selector).evaluateAll((nodes) =>
      nodes.map((n) => {
        const r = n.getBoundingClientRect()
        const style = getComputedStyle(n)
        return {
          text: (n.textContent ?? '').trim(),
          x: (r.left + r.right) / 2,
          y: (r.top + r.bottom) / 2,
          box: [r.left, r.right, r.top, r.bottom],
          colour: style.fill,
        }
      }),
    )
  const segments = () => boxes('[class*="stacked-bar-component"] path[class*="-bar"]')
  const labels = async () =>
    (await boxes('[class*="xy-labels-component"] text')).filter((l) => l.text !== '')
  await expect.poll(async () => (await labels()).length).toBeGreaterThan(0)
  // The bars grow in; each label ends in the middle of its segment.
  const onSegments = async () => {
    const drawn = await segments()
    return (await labels()).map((label) => {
      const under = drawn.find(
        (s) =>
          label.x > s.box[0]! && label.x < s.box[1]! && label.y > s.box[2]! && label.y < s.box[3]!,
      )
      return { label: label.text, ratio: under ? contrast(label.colour, under.colour) : 0 }
    })
  }
  await expect.poll(async () => (await onSegments()).every((l) => l.ratio > 0)).toBe(true)
  for (const { label, ratio } of await onSegments())
    expect(ratio, `"${label}" on its segment`).toBeGreaterThanOrEqual(4.5)
})
