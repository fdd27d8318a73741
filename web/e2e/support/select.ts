import { expect, type Locator, type Page } from '@playwright/test'

/**
 * Picks an option of a select from the keyboard. A select takes the option under the pointer
 * when the button is let go, and a long list (hours, years, months) still scrolls into place as
 * it opens: on a busy machine a click can land on the neighbouring option and change nothing.
 */
export async function pickOption(page: Page, field: Locator, option: string) {
  await field.click()
  await page.getByRole('option', { name: option, exact: true }).focus()
  await page.keyboard.press('Enter')
  await expect(field).toHaveText(option)
}
