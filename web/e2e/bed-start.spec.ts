import { expect, test } from './support/fixtures'
import { fillCart, LOADED, needsGatewayProgram, openShift, payInCash } from './support/sale-desk'

// A bed paid at the front desk waits in preparation until the customer is ready;
// the cashier starts it with the card's "Indítás". The card must hold its phase
// strip on the narrow screens studios run, or the button is out of reach.

needsGatewayProgram()
test.describe.configure({ timeout: 120_000 })

for (const viewport of [
  { width: 1280, height: 800 },
  { width: 1120, height: 800 },
]) {
  test.describe(`at ${viewport.width}×${viewport.height}`, () => {
    test.use({ viewport })

    test('a bed paid in cash is started with its "Indítás" button', async ({
      page,
      standin,
      useStandin,
    }) => {
      await standin.control('POST', 'gateway')
      await openShift(page, standin, useStandin)
      await fillCart(page)
      await payInCash(page)

      const bed = page.locator('[data-testid="bed-card"][data-bed-id="d-1"]')
      await expect(bed).toHaveAttribute('data-status', 'preparation', LOADED)
      const start = bed.getByTestId('bed-start')
      await expect(start).toHaveText('Indítás')
      await expect(start).toBeInViewport()
      // Nothing of the card lies over the button: the press reaches it.
      const box = (await start.boundingBox())!
      const hit = await page.evaluate(
        ([x, y]) =>
          document.elementFromPoint(x!, y!)?.closest('[data-testid="bed-start"]') !== null,
        [box.x + box.width / 2, box.y + box.height / 2],
      )
      expect(hit, 'the button is the topmost element at its centre').toBe(true)
      // The strip stays inside its card.
      const card = (await bed.boundingBox())!
      const strip = (await bed.getByTestId('bed-phases').boundingBox())!
      expect(strip.x).toBeGreaterThanOrEqual(card.x)
      expect(strip.x + strip.width).toBeLessThanOrEqual(card.x + card.width)
      // The phases sit side by side without covering one another, and the button's label is whole.
      const cells = await bed
        .locator('[data-phase]')
        .evaluateAll((els) =>
          els.map((el) => el.getBoundingClientRect()).map((r) => [r.left, r.right]),
        )
      expect(cells).toHaveLength(4)
      for (let i = 1; i < cells.length; i++)
        expect(cells[i]![0]!).toBeGreaterThanOrEqual(cells[i - 1]![1]! - 0.5)
      expect(await start.evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true)

      await start.click()
      await expect(bed).toHaveAttribute('data-status', 'browning', LOADED)
      const pressed = (await standin.requests()).filter(
        (r) => r.method === 'POST' && r.path === '/devices/d-1/button-press',
      )
      expect(pressed.map((r) => r.status)).toEqual([201])
    })
  })
}
