// The form schemas of the customer dialogs. The form dialog writes a missing value
// as the empty text, so optional fields read an empty value as "none".
import * as z from 'zod'

const blankAsNone = (value: unknown) => (value === '' || value === null ? undefined : value)
const optionalText = () => z.preprocess((v) => (v === null ? '' : v), z.string().optional())
const optionalFlag = () => z.preprocess(blankAsNone, z.boolean().optional()).optional()

export const GENDERS = ['female', 'male'] as const

export const userSchema = z.object({
  firstName: z.string().trim().min(1, 'Kötelező'),
  lastName: z.string().trim().min(1, 'Kötelező'),
  email: z.string().trim().min(1, 'Kötelező').pipe(z.email('Érvénytelen email')),
  gender: z.preprocess(blankAsNone, z.enum(GENDERS).optional()).optional(),
  phoneNumber: optionalText().default(''),
  regular: optionalFlag(),
  needsInvoice: optionalFlag(),
})

export const ADDRESS_FIELDS = [
  'country',
  'state',
  'postalCode',
  'city',
  'address1',
  'address2',
  'deliveryCountry',
  'deliveryState',
  'deliveryPostalCode',
  'deliveryCity',
  'deliveryAddress1',
  'deliveryAddress2',
] as const

export const addressSchema = z.object(
  Object.fromEntries(ADDRESS_FIELDS.map((f) => [f, optionalText()])) as Record<
    (typeof ADDRESS_FIELDS)[number],
    ReturnType<typeof optionalText>
  >,
)
