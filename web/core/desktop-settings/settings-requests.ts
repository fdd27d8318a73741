// The back-end calls of the environment settings dialog.
import { apiClient } from '@/services/api-client'
import { apiServiceFactory } from '@/services/api-service-factory'

export async function reportDeviceType(companyId: string, deviceId: string, mode: string) {
  await apiClient.post('/kiosk/devices/current/type', undefined, {
    headers: {
      'X-Company-Id': companyId,
      'X-Device-Id': deviceId,
      'X-Device-Type': mode,
      'X-Mode': mode,
    },
  })
}

export async function loadPublicStudios(companyId: string): Promise<unknown> {
  const answer = await apiClient.get<unknown>('/public/studios', {
    query: { limit: 200 },
    headers: { 'X-Company-Id': companyId },
  })
  return answer.body
}

export async function loadCurrentStudio(): Promise<Record<string, unknown>> {
  return (await apiServiceFactory.getService('studioApiService').getCurrent()) as Record<
    string,
    unknown
  >
}
