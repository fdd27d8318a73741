import { describe, expect, it } from 'vitest'
import { ApiFailure } from '@/services/api-client'
import { kioskFailureText } from './kiosk-failure'

const answer = (status: number, body: unknown) =>
  new ApiFailure('answer', `Request failed with status code ${status}`, {
    status,
    statusText: '',
    headers: {},
    body,
  })

describe('what a refused kiosk binding says', () => {
  it.each([
    ['a bare 401', answer(401, { statusCode: 401, message: 'Unauthorized' }), 'refused'],
    ['a bare 403', answer(403, { statusCode: 403, message: 'Forbidden' }), 'refused'],
    ['a 401 without a body', answer(401, null), 'refused'],
    ['a bare 500', answer(500, { statusCode: 500, message: 'Internal Server Error' }), 'fallback'],
    ['a transport failure', new ApiFailure('transport', 'Network Error'), 'fallback'],
    [
      'the back end’s own words',
      answer(400, { statusCode: 400, message: ['A stúdió nem található'] }),
      'A stúdió nem található',
    ],
  ])('%s', (_name, failure, expected) => {
    expect(kioskFailureText(failure, 'refused', 'fallback')).toBe(expected)
  })
})
