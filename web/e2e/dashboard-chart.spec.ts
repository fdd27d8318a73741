import { expect, test } from './support/fixtures'
import { answerReport, revealPanel } from './support/dashboard'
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
  await expect
    .poll(async () =>
      (await texts('[class*="xy-labels-component"] text')).map((t) => t.text).sort(),
    )
    .toEqual(['412 500 Ft', '98 000 Ft'])
  for (const label of await texts('[class*="xy-labels-component"] text'))
    expect(label.fill, `label "${label.text}"`).toBe('rgb(255, 255, 255)')
})
