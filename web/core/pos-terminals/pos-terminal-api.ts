// The POS screens' requests. Reads go through the page's services; the POS
// binding and the test payment have no service operation of their own, so they
// go through the one back-end client here, in one place.
import { rowsOf } from '@/core/components/service-call'
import { apiClient } from '@/services/api-client'
import { seg } from '@/services/api-service'
import type { ApiServiceFactory } from '@/services/api-service-factory'
import { EMPLOYEE_SEARCH_LIMIT, SUBCOMPANY_LIMIT, type TerminalCommand } from './pos-binding'

type Rec = Record<string, unknown>

export function posTerminalApi(factory: ApiServiceFactory) {
  return {
    /** GET /devices/{id}. */
    async device(id: string): Promise<Rec> {
      return (await factory.getService('machineApiService').getOne(id)) as Rec
    },
    /** GET /subcompanies with `limit` 200: the list's items, or the answer when it is a list. */
    async subcompanies(): Promise<Rec[]> {
      return rowsOf(
        await factory.getService('subcompanyApiService').getAll({ limit: SUBCOMPANY_LIMIT }),
      )
    },
    /** GET /employees with the trimmed text and `limit` 30. */
    async searchEmployees(query: string): Promise<Rec[]> {
      return rowsOf(
        await factory
          .getService('employeeApiService')
          .getAll({ query: query.trim(), limit: EMPLOYEE_SEARCH_LIMIT }),
      )
    },
    /** PATCH /devices/{id}/pos; answers the back end's answer. */
    async saveBinding(id: string, body: Rec): Promise<unknown> {
      return (await apiClient.patch(`/devices/${seg(id)}/pos`, body)).body
    },
    /** POST /devices/{id}/start-payment-test without a body. */
    async startPaymentTest(id: string): Promise<TerminalCommand> {
      return (await apiClient.post<TerminalCommand>(`/devices/${seg(id)}/start-payment-test`)).body
    },
  }
}

export type PosTerminalApi = ReturnType<typeof posTerminalApi>
