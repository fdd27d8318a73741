// The back end's device record as the device screens read it; every field may be missing.
export interface ElectricalConnection {
  meterNumber?: number | null
  phaseNumber?: number | null
  amperage?: number | string | null
}

export interface Device {
  id?: string | null
  name?: string | null
  type?: string | null
  createdAt?: string | null
  status?: string | null
  placeNumber?: number | null
  /** HTML; shown only through the sanitiser. */
  description?: string | null
  tanningBedType?: string | null
  intensity?: number | null
  preparationSeconds?: number | null
  coolingSeconds?: number | null
  cleaningSeconds?: number | null
  legacyCommunicationType?: 'serial' | 'network' | string | null
  legacyIp?: string | null
  legacyPort?: string | number | null
  legacyBrowningPin?: string | null
  legacyButtonPin?: string | null
  legacyCoolingPin?: string | null
  legacyExtraPin?: string | null
  legacyExtraPinDelaySeconds?: string | null
  serialNumber?: string | null
  manufacturer?: string | null
  model?: string | null
  lampManufacturer?: string | null
  lampModel?: string | null
  minutePrice?: number | null
  terminal?: Device | null
  runningSeconds?: number | null
  lampResetDate?: string | null
  electricalConnections?: ElectricalConnection[] | null
  expiresAt?: string | null
  resetCashBalanceEachMorning?: boolean | null
  taxIncluded?: boolean | null
  default?: boolean | null
  ap?: string | null
  subcompanyId?: string | null
  subcompany?: { id?: string | null; name?: string | null } | null
  employees?: unknown[] | null
  [field: string]: unknown
}
