// The printed schedule: loaded only when a schedule is printed, with the PDF
// library, its table plug-in and a font that writes every Hungarian letter (the
// PDF's own fonts have no "ő" or "ű").
import { jsPDF } from 'jspdf'
import { autoTable } from 'jspdf-autotable'
// Inlined into this module's chunk: it comes with the code that prints, as a script,
// which the desktop program's page serves like every other piece of the interface.
import fontDataUrl from 'dejavu-fonts-ttf/ttf/DejaVuSans.ttf?inline'
import type { ScheduleTable } from './schedule-table'

const FONT = 'DejaVuSans'
/** The interface's default primary colour. */
const HEADER_FILL: [number, number, number] = [226, 8, 125]

/** The font's bytes in base64, as the PDF's file store takes them. */
const fontBase64 = () => fontDataUrl.slice(fontDataUrl.indexOf(',') + 1)

/** An A4 portrait document in millimetres: the title, then the table over as many pages as it needs. */
export function schedulePdf(title: string, table: ScheduleTable): Uint8Array {
  const doc = new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4' })
  doc.addFileToVFS(`${FONT}.ttf`, fontBase64())
  doc.addFont(`${FONT}.ttf`, FONT, 'normal')
  doc.setFont(FONT, 'normal')
  doc.text(title, 15, 10)
  autoTable(doc, {
    head: [table.head],
    body: table.body,
    startY: 15,
    styles: { font: FONT, fontStyle: 'normal' },
    headStyles: { fillColor: HEADER_FILL, font: FONT, fontStyle: 'normal' },
  })
  return new Uint8Array(doc.output('arraybuffer'))
}
