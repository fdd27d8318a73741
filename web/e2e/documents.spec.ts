import { expect, test } from './support/fixtures'
import { DEMO_COMPANY, prepareStation } from './startup-station'

const STUDIO = { id: 's-1', name: 'Napfény Belváros', subcompany: { id: 'sc-1' } }

// The stored expiry is a Budapest midnight, shown as the station's local day.
test.use({ timezoneId: 'Europe/Budapest' })

test("the header opens the staff member's own documents, without upload, and downloads a card", async ({
  page,
  standin,
  useStandin,
}) => {
  test.slow()
  await useStandin(page)
  await page.route(`${standin.lds}/studio/current/global-message`, (route) =>
    route.fulfill({ json: { globalMessage: '' } }),
  )
  await page.route(`${standin.lds}/message-board`, (route) => route.fulfill({ json: [] }))
  await prepareStation(page, standin, {
    username: 'recepcio',
    company: DEMO_COMPANY,
    studio: STUDIO,
  })
  await page.goto('/machines')
  await expect(page.getByTestId('menu-bar')).toBeVisible({ timeout: 15000 })

  await page.getByTestId('contract-button').click()
  await page.getByTestId('documents-employee').click({ timeout: 15000 })
  const dialog = page.getByTestId('document-modal')
  await expect(dialog).toBeVisible({ timeout: 15000 })
  await expect(page.getByRole('dialog').filter({ has: dialog })).toContainText(
    'Dokumentumok kezelése',
  )
  await expect(dialog.getByTestId('document-type')).toHaveText([
    'Munkaszerződés',
    'Egészségügyi alkalmasság',
  ])
  await expect(dialog.getByTestId('document-card-name')).toHaveText(
    'munkaszerzodes_balogh_reka.pdf',
  )
  await expect(dialog.getByTestId('document-card-expiry')).toHaveText('Lejárati idő: 2031-01-01')
  await expect(dialog.getByTestId('documents-upload-open')).toHaveCount(0)

  const download = page.waitForEvent('download')
  await dialog.getByTestId('document-card-download').click()
  expect((await download).suggestedFilename()).toBe('munkaszerzodes_balogh_reka.pdf')

  // Only expired documents of a type: the missing alert, then the previous ones.
  await dialog.getByTestId('document-type').nth(1).click()
  await expect(dialog.getByTestId('documents-missing')).toContainText('Hiányzó dokumentumok')
  await expect(dialog.getByTestId('document-expired')).toContainText(
    'egeszsegugyi_alkalmassag_2023.pdf',
  )
  await expect(dialog.getByTestId('documents-upload-open')).toHaveCount(0)

  const sent = (await standin.requests()).filter((r) => r.path === '/documents')
  expect(sent.at(-1)!.query).toMatchObject({ target: 'employee', entityId: 'e-1', typeId: 'dt-2' })
  expect(sent.at(-1)!.query.all).toBeUndefined()
})
