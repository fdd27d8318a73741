// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { ApiFailure } from '@/services/api-client'
import { classicLoginError, imageUrlsOf, qrLoginError } from './kiosk-requests'

const answer = (status: number, body: unknown = {}) =>
  new ApiFailure('answer', `status ${status}`, { status, statusText: '', headers: {}, body })

describe('login failures', () => {
  it.each([
    ['428', answer(428), { key: 'kiosk.login.errors.pinRequired' }],
    [
      'the code before the status',
      answer(400, { code: 'USER_PIN_REQUIRED' }),
      { key: 'kiosk.login.errors.pinRequired' },
    ],
    ['404', answer(404, { message: 'x' }), { key: 'kiosk.login.errors.emailNotFound' }],
    ['400', answer(400, { message: 'x' }), { key: 'kiosk.login.errors.invalidPin' }],
    ['another answer with a message', answer(500, { message: ['a', 'b'] }), { text: 'a, b' }],
    ['no answer', new Error('offline'), { key: 'kiosk.login.errors.classicFailed' }],
  ])('classic: %s', (_n, failure, expected) => {
    expect(classicLoginError(failure)).toEqual(expected)
  })

  it.each([
    ['404', answer(404, { message: 'x' }), { key: 'kiosk.login.errors.uuidNotFound' }],
    ['another answer with a message', answer(403, { message: 'Tiltva' }), { text: 'Tiltva' }],
    ['an answer without one', answer(500), { key: 'kiosk.login.errors.qrFailed' }],
  ])('QR: %s', (_n, failure, expected) => {
    expect(qrLoginError(failure)).toEqual(expected)
  })
})

describe('station images', () => {
  it.each([
    ['a list', [' /a.jpg ', '', 3, '/b.jpg'], ['/a.jpg', '/b.jpg']],
    ['an object', { imageUrls: ['/a.jpg', '  '] }, ['/a.jpg']],
    ['anything else', { images: ['/a.jpg'] }, []],
  ])('%s', (_n, body, expected) => {
    expect(imageUrlsOf(body)).toEqual(expected)
  })
})
