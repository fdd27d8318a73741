// The back end's beacon programmer: it scans its own serial ports for beacons and
// writes the current studio's identifier into the chosen one.
import { apiClient } from '@/services/api-client'

export interface BeaconStatus {
  ble_active?: boolean
  ap_ssid?: string
  ip?: string
  version?: string
  wifi_connected?: boolean
  ap_mode?: boolean
  ota_status?: string
}

export interface Beacon {
  port: string
  status?: BeaconStatus
}

export async function listBeacons(): Promise<Beacon[]> {
  const answer = await apiClient.get<unknown>('/beacon-programmer/beacons')
  return Array.isArray(answer.body) ? (answer.body as Beacon[]) : []
}

export async function programBeacon(port: string): Promise<{ uuid?: string }> {
  const answer = await apiClient.post<{ uuid?: string } | null>('/beacon-programmer/program', {
    port,
  })
  return answer.body ?? {}
}
